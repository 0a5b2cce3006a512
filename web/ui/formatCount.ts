import { userLocale } from '../i18n/language';

// Counts are grouped as the user's language writes them ("125,000"), with the same locale as the
// dates. One formatter per locale, made once, as for the dates.
const formatters = new Map<string, Intl.NumberFormat>();

export function formatCount(count: number): string {
  const locale = userLocale();
  let formatter = formatters.get(locale ?? '');
  if (!formatter) {
    formatter = new Intl.NumberFormat(locale, { maximumFractionDigits: 0 });
    formatters.set(locale ?? '', formatter);
  }
  return formatter.format(count);
}
