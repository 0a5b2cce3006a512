// One schedule for everything tried again without the user: a waiting report, the profile of a
// session that started offline.

const FIRST_DELAY_MS = 2_000;
const LONGEST_DELAY_MS = 60_000;

/** The pause before a report's next try after `failures` failed tries in a row, less one. */
export function retryDelay(failures: number): number {
  return Math.min(FIRST_DELAY_MS * 2 ** failures, LONGEST_DELAY_MS);
}
