// Screens show an error object's own message; anything else thrown gets the screen's fixed text.
// An empty message is passed on as is: callers read it as "no error to show".
export function failureMessage(error: unknown, fallback: string): string {
  return error instanceof Error ? error.message : fallback;
}
