import type { Incident } from '../../core/api/records';
import { GraveSeverities, SeverityOrder } from '../../core/api/severity';

// Statuses after which an incident needs nothing more.
const FINISHED: readonly string[] = ['resolved', 'closed', 'cancelled'];

export const isOpen = (incident: Incident) => !FINISHED.includes(incident.status);

/** When an incident was reported; one without a readable time sorts as the oldest. */
export const reportedAt = (incident: Incident) => {
  const time = Date.parse(incident.createdAt);
  return Number.isFinite(time) ? time : Number.NEGATIVE_INFINITY;
};

/** The newest open incidents of the two most urgent severities, newest first, at most `count`. */
export function newestUrgent(incidents: readonly Incident[], count: number): Incident[] {
  return incidents
    .filter((incident) => isOpen(incident) && GraveSeverities.includes(incident.severity))
    .sort((a, b) => reportedAt(b) - reportedAt(a))
    .slice(0, count);
}

/** How many open incidents each severity has, from the most urgent down; other values are left out. */
export function openBySeverity(incidents: readonly Incident[]): { severity: string; count: number }[] {
  const counts = new Map(SeverityOrder.map((severity) => [severity, 0]));
  for (const incident of incidents) {
    const count = counts.get(incident.severity);
    if (count !== undefined && isOpen(incident)) counts.set(incident.severity, count + 1);
  }
  return SeverityOrder.map((severity) => ({ severity, count: counts.get(severity) ?? 0 }));
}
