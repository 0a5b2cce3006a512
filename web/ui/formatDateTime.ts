// Wire timestamps are ISO 8601; people see them in the web engine's default locale form.
// One formatter with the fields toLocaleString() shows by default, made once: building a
// formatter per call costs more than the formatting itself in lists of thousands of records.
let formatter: Intl.DateTimeFormat | undefined;

export function formatDateTime(iso: string): string {
  formatter ??= new Intl.DateTimeFormat(undefined, {
    year: 'numeric',
    month: 'numeric',
    day: 'numeric',
    hour: 'numeric',
    minute: 'numeric',
    second: 'numeric',
  });
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? date.toLocaleString() : formatter.format(date);
}

/** The hour and minute of a moment in the user's locale ("14:32"), for "loaded at" lines. */
export function formatTimeOfDay(ms: number): string {
  return new Date(ms).toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' });
}
