import { t } from '../i18n/language';
import type { TextKey } from '../i18n/texts';

const LABELS: Readonly<Record<string, TextKey>> = {
  extreme: 'severity.extreme',
  critical: 'severity.critical',
  high: 'severity.high',
  moderate: 'severity.moderate',
  low: 'severity.low',
};

/** The word shown for a severity, in the current language; one the page does not know is shown as sent. */
export function severityLabel(severity: string | null | undefined): string {
  if (severity == null) return '';
  return Object.hasOwn(LABELS, severity) ? t(LABELS[severity]) : severity;
}
