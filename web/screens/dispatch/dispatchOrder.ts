import type { Incident } from '../../core/api/records';
import { severityRank } from '../../core/api/severity';

// The most urgent first; within one severity the one waiting longest first. Times that cannot be
// read wait behind those that can.
export function dispatchOrder(incidents: readonly Incident[]): Incident[] {
  const reported = (incident: Incident) => {
    const time = Date.parse(incident.createdAt ?? '');
    return Number.isFinite(time) ? time : Number.POSITIVE_INFINITY;
  };
  return [...incidents].sort(
    (a, b) => severityRank(a.severity) - severityRank(b.severity) || reported(a) - reported(b),
  );
}
