// What the page knows about incident severities: their names and their order of urgency. Their
// words are the interface's (web/ui/severityLabel.ts), as are their colours (web/ui/palettes.ts).

/** The severities a report can have. */
export type IncidentSeverity = 'low' | 'moderate' | 'high' | 'critical';

/** The report form's order; its default is "moderate". */
export const IncidentSeverities: readonly IncidentSeverity[] = ['low', 'moderate', 'high', 'critical'];

/**
 * From the most to the least urgent. The server may send "extreme" beyond the four a citizen can
 * report; any value not listed ranks after all of them.
 */
export const SeverityOrder: readonly string[] = ['extreme', 'critical', 'high', 'moderate', 'low'];

/** The severities that need attention first: the dashboard's urgent block, alerts that stay up. */
export const GraveSeverities: readonly string[] = ['extreme', 'critical'];

/** The place of a severity in `SeverityOrder`; unknown values share the last place. */
export function severityRank(severity: string | null): number {
  const rank = severity === null ? -1 : SeverityOrder.indexOf(severity);
  return rank === -1 ? SeverityOrder.length : rank;
}
