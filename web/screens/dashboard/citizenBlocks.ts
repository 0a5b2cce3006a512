import type { Alert, Incident } from '../../core/api/records';
import { reportedAt } from './urgentIncidents';

// From the gravest alert level down; a level the page does not know ranks after all of them.
const ALERT_ORDER: readonly string[] = ['national_emergency', 'critical', 'warning', 'advisory', 'informational'];

const alertRank = (alert: Alert) => {
  const rank = ALERT_ORDER.indexOf(alert.severity);
  return rank === -1 ? ALERT_ORDER.length : rank;
};

/** The gravest alerts first, then in the order received, at most `count`. */
export function gravestAlerts(alerts: readonly Alert[], count: number): Alert[] {
  // Array sort is stable: alerts of one level keep the server's order.
  return [...alerts].sort((a, b) => alertRank(a) - alertRank(b)).slice(0, count);
}

/** The newest reports first, at most `count`; one without a readable time goes last. */
export function newestReports(incidents: readonly Incident[], count: number): Incident[] {
  return [...incidents].sort((a, b) => reportedAt(b) - reportedAt(a)).slice(0, count);
}
