// Severities from the most to the least urgent. The server may send "extreme" beyond the four a
// citizen can report; any value not listed ranks after all of them.
export const SeverityOrder: readonly string[] = ['extreme', 'critical', 'high', 'moderate', 'low'];

/** The place of a severity in `SeverityOrder`; unknown values share the last place. */
export function severityRank(severity: string): number {
  const rank = SeverityOrder.indexOf(severity);
  return rank === -1 ? SeverityOrder.length : rank;
}
