import type { Category } from '../../core/api/records';
import { currentLanguage } from '../../i18n/language';

/** A report category's name in the current language: its Kiswahili name where it has one, else its English name. */
export function categoryName(category: Category): string {
  return currentLanguage() === 'sw' && category.labelSw ? category.labelSw : category.labelEn;
}
