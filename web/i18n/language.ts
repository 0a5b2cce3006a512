import { en } from './en';
import { sw } from './sw';
import { translate, type Catalogue, type Language, type TextKey, type TextValues } from './texts';

/** What the user chose: the desktop's language, or one of the page's own. */
export type LanguageChoice = 'system' | Language;

export const LANGUAGE_CHOICES: readonly LanguageChoice[] = ['system', 'en', 'sw'];

const STORAGE_KEY = 'velmora.language';
const CATALOGUES: Record<Language, Catalogue> = { en, sw };

// The engine takes them from the desktop's locale; a test in plain Node may have none.
function desktopLanguages(): readonly string[] {
  if (typeof navigator === 'undefined') return [];
  return navigator.languages ?? [navigator.language];
}

/** The first of the desktop's languages the page speaks; English when it speaks none of them. */
export function systemLanguage(languages: readonly string[] = desktopLanguages()): Language {
  for (const tag of languages) {
    const primary = tag.toLowerCase().split(/[-_]/)[0];
    if (primary === 'sw' || primary === 'en') return primary;
  }
  return 'en';
}

// Storage may be unavailable or hold anything; neither may keep the page from showing.
function storedChoice(): LanguageChoice {
  try {
    const stored = localStorage.getItem(STORAGE_KEY);
    return stored === 'en' || stored === 'sw' ? stored : 'system';
  } catch {
    return 'system';
  }
}

let choice: LanguageChoice = storedChoice();
const listeners = new Set<() => void>();

export function languageChoice(): LanguageChoice {
  return choice;
}

export function currentLanguage(): Language {
  return choice === 'system' ? systemLanguage() : choice;
}

/** The locale for dates and numbers: the desktop's own while the page speaks its language, else the language as used in Kenya. */
export function userLocale(): string | undefined {
  const language = currentLanguage();
  const desktop = (desktopLanguages()[0] ?? '').toLowerCase().split(/[-_]/)[0];
  return desktop === language ? undefined : `${language}-KE`;
}

// Screen readers pick their voice from it.
export function applyDocumentLanguage(): void {
  document.documentElement.lang = currentLanguage();
}

function changed(): void {
  applyDocumentLanguage();
  for (const listener of [...listeners]) listener();
}

/** Takes effect at once: every screen shown is drawn again in the new language. */
export function chooseLanguage(next: LanguageChoice): void {
  choice = next;
  try {
    if (next === 'system') localStorage.removeItem(STORAGE_KEY);
    else localStorage.setItem(STORAGE_KEY, next);
  } catch {
    // Unstorable: the choice holds for this run only.
  }
  changed();
}

export function onLanguageChange(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

// Another window of the same profile changed the choice, or the desktop's languages changed.
if (typeof window !== 'undefined') {
  window.addEventListener('storage', (event) => {
    if (event.key !== STORAGE_KEY && event.key !== null) return;
    choice = storedChoice();
    changed();
  });
  window.addEventListener('languagechange', changed);
}

/** The text of `key` in the current language. Screens use `useTexts`, which also redraws them on a change. */
export function t(key: TextKey, values?: TextValues): string {
  const language = currentLanguage();
  return translate(language, CATALOGUES[language], key, values);
}
