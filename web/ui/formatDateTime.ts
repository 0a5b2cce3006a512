import { userLocale } from '../i18n/language';

// Wire timestamps are ISO 8601; people see them in the user's locale: the desktop's own while the
// page speaks the desktop's language, else the chosen language's. One formatter per locale with
// the fields toLocaleString() shows by default, made once: building a formatter per call costs
// more than the formatting itself in lists of thousands of records.
const formatters = new Map<string, Intl.DateTimeFormat>();

/** Nothing for a time that is absent or cannot be read. */
export function formatDateTime(iso: string | null | undefined): string {
  if (iso == null) return '';
  const locale = userLocale();
  let formatter = formatters.get(locale ?? '');
  if (!formatter) {
    formatter = new Intl.DateTimeFormat(locale, {
      year: 'numeric',
      month: 'numeric',
      day: 'numeric',
      hour: 'numeric',
      minute: 'numeric',
      second: 'numeric',
    });
    formatters.set(locale ?? '', formatter);
  }
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? '' : formatter.format(date);
}

/** The hour and minute of a moment in the user's locale ("14:32"), for "loaded at" lines. */
export function formatTimeOfDay(ms: number): string {
  return new Date(ms).toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' });
}
