// Screens show an error object's own message; anything else thrown, and an error whose message is
// empty, gets the screen's own text, so that a failure never shows as nothing.
export function failureMessage(error: unknown, fallback: string): string {
  return error instanceof Error && error.message !== '' ? error.message : fallback;
}
