import { t } from '../../i18n/language';
import type { ResponderCategory } from '../../core/api/records';

// A responder category as the form shows it, in the current language: "ambulance_crew" reads "ambulance crew".
export function categoryLabel(category: ResponderCategory): string {
  return t(`responderCategory.${category}`);
}
