import { createContext, type ComponentChildren } from 'preact';
import { useContext, useEffect, useState } from 'preact/hooks';
import { chooseLanguage, currentLanguage, languageChoice, onLanguageChange, t, type LanguageChoice } from './language';
import type { Language, Translate } from './texts';

// Carries only a count of changes: the texts themselves are read from the current language, so
// a screen drawn without the provider (in a test) still shows the right ones.
const LanguageContext = createContext(0);

export function LanguageProvider({ children }: { children?: ComponentChildren }) {
  const [changes, setChanges] = useState(0);
  useEffect(() => onLanguageChange(() => setChanges((count) => count + 1)), []);
  return <LanguageContext.Provider value={changes}>{children}</LanguageContext.Provider>;
}

/** The lookup for a component's texts; the component is drawn again when the language changes. */
export function useTexts(): Translate {
  useContext(LanguageContext);
  return t;
}

export function useLanguage(): { choice: LanguageChoice; language: Language; choose: (choice: LanguageChoice) => void } {
  useContext(LanguageContext);
  return { choice: languageChoice(), language: currentLanguage(), choose: chooseLanguage };
}
