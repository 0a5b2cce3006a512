import { leftOutOf } from '../../core/api/shapes';
import { useTexts } from '../../i18n/LanguageProvider';
import type { TextKey } from '../../i18n/texts';

type LeftOutText = Extract<TextKey, `leftOut.${string}`>;

/** One line under a list that could not read some of its records: how many were left out. */
export function LeftOutNotice({ list, text }: { list: readonly unknown[] | null | undefined; text: LeftOutText }) {
  const t = useTexts();
  const count = leftOutOf(list);
  return count > 0 ? <p class="left-out-notice text-sm text-muted">{t(text, { count })}</p> : null;
}
