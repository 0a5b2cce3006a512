import { currentLanguage, userLocale } from '../i18n/language';

// Wire timestamps are ISO 8601; people see them in the user's locale: the desktop's own while the
// page speaks the desktop's language, else the chosen language's. Formatters are made once per
// locale and kind: building one per call costs more than the formatting itself in lists of
// thousands of records.
const formatters = new Map<string, Intl.DateTimeFormat>();

// The fields toLocaleString() and a "loaded at" line show.
const DATE_TIME: Intl.DateTimeFormatOptions = { year: 'numeric', month: 'numeric', day: 'numeric', hour: 'numeric', minute: 'numeric', second: 'numeric' };
const TIME_OF_DAY: Intl.DateTimeFormatOptions = { hour: '2-digit', minute: '2-digit' };

function formatter(kind: 'dateTime' | 'timeOfDay'): Intl.DateTimeFormat {
  const locale = userLocale();
  // Kiswahili time counts the hours from dawn: "saa 2:32" is 8:32. A 12-hour clock on a Kiswahili
  // screen, whatever the desktop's locale, would be read that way; the 24-hour clock is not.
  const hourCycle = currentLanguage() === 'sw' ? 'h23' : undefined;
  const key = `${kind} ${locale ?? ''} ${hourCycle ?? ''}`;
  let made = formatters.get(key);
  if (!made) {
    made = new Intl.DateTimeFormat(locale, { ...(kind === 'dateTime' ? DATE_TIME : TIME_OF_DAY), hourCycle });
    formatters.set(key, made);
  }
  return made;
}

// A moment that cannot be read shows nothing, never the engine's "Invalid Date".
function format(kind: 'dateTime' | 'timeOfDay', moment: string | number): string {
  const date = new Date(moment);
  return Number.isNaN(date.getTime()) ? '' : formatter(kind).format(date);
}

export function formatDateTime(iso: string): string {
  return format('dateTime', iso);
}

/** The hour and minute of a moment in the user's locale ("14:32"), for "loaded at" lines. */
export function formatTimeOfDay(ms: number): string {
  return format('timeOfDay', ms);
}
