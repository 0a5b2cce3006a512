import { codeLabel } from '../i18n/codeLabels';

/** The word shown for a severity, in the current language; one the page does not know is shown as sent. */
export function severityLabel(severity: string | null | undefined): string {
  return codeLabel('severity', severity);
}
