import { currentLanguage, onLanguageChange } from '../../i18n/language';
import { HostBridge, isInsideHost } from './hostBridge';

/**
 * Tells the desktop host the language the page speaks, now and at every change, so that the
 * host's own texts (the dialogs' buttons, the notification's action, the crash message) speak it
 * too; until then they follow the desktop's. Returns the way to stop. Outside the host it does nothing.
 */
export function tellHostTheLanguage(): () => void {
  if (!isInsideHost()) return () => {};
  let said: string | undefined;
  const tell = () => {
    const language = currentLanguage();
    if (language === said) return;
    said = language;
    // Refused, the host keeps the desktop's language: nothing the page could do better.
    HostBridge.invoke('set_language', { language }).catch(() => {});
  };
  tell();
  return onLanguageChange(tell);
}
