import { useLanguage, useTexts } from '../../i18n/LanguageProvider';
import { LANGUAGE_CHOICES, type LanguageChoice as Choice } from '../../i18n/language';

const CHOICE_TEXTS = { system: 'language.system', en: 'language.en', sw: 'language.sw' } as const;

// The language of the page: the desktop's, or one chosen here, which holds from the next drawing
// on and is kept for the next start. Each language is named in itself and marked as such, so that
// a screen reader says its name right.
export function LanguageChoice({ id, class: extra }: { id: string; class?: string }) {
  const t = useTexts();
  const { choice, choose } = useLanguage();
  return (
    <>
      <label class="field-label" for={id}>
        {t('language.label')}
      </label>
      <select id={id} class={extra ?? 'field'} value={choice} onChange={(event) => choose(event.currentTarget.value as Choice)}>
        {LANGUAGE_CHOICES.map((value) => (
          <option key={value} value={value} lang={value === 'system' ? undefined : value}>
            {t(CHOICE_TEXTS[value])}
          </option>
        ))}
      </select>
    </>
  );
}
