import { codeLabel } from '../../i18n/codeLabels';

// Everything the page knows about incident severities: their names, their order of urgency and
// the words shown for them. Colours and tones are the palette's (web/ui/palettes.ts).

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
export function severityRank(severity: string): number {
  const rank = SeverityOrder.indexOf(severity);
  return rank === -1 ? SeverityOrder.length : rank;
}

/** The word shown for a severity, in the current language; one the page does not know is shown as sent. */
export function severityLabel(severity: string | null | undefined): string {
  return codeLabel('severity', severity);
}
