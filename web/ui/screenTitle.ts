import { useEffect } from 'preact/hooks';

// The product's name: the same in every language.
const PRODUCT = 'VELMORA';

/**
 * Names the document after the screen shown, as GNOME applications name their windows
 * ("Dispatch — VELMORA"); the desktop host's window takes the document's title. Nothing changes
 * while `screen` is unknown, so a screen that names itself is not overwritten by its frame.
 */
export function useScreenTitle(screen: string | undefined): void {
  useEffect(() => {
    if (screen) document.title = `${screen} — ${PRODUCT}`;
  }, [screen]);
}

/** The product's name alone, for when no screen is shown (the frame is gone). */
export function useProductTitleOnLeave(): void {
  useEffect(
    () => () => {
      document.title = PRODUCT;
    },
    [],
  );
}
