import { createContext } from 'preact';
import type { ComponentChildren } from 'preact';
import { useCallback, useContext, useLayoutEffect, useMemo, useState } from 'preact/hooks';

export type Theme = 'light' | 'dark';

export interface ThemeValue {
  theme: Theme;
  toggle: () => void;
}

export const THEME_STORAGE_KEY = 'velmora.theme';

const ThemeContext = createContext<ThemeValue | null>(null);

// Only the exact text "dark" selects the dark theme; anything else (missing, "Dark", junk) is light.
function readStoredTheme(): Theme {
  try {
    return localStorage.getItem(THEME_STORAGE_KEY) === 'dark' ? 'dark' : 'light';
  } catch {
    return 'light';
  }
}

function applyTheme(theme: Theme): void {
  document.documentElement.setAttribute('data-theme', theme);
  try {
    localStorage.setItem(THEME_STORAGE_KEY, theme);
  } catch {
    // Storage may be unavailable; the attribute alone still themes the page.
  }
}

export function ThemeProvider({ children }: { children?: ComponentChildren }) {
  const [theme, setTheme] = useState<Theme>(readStoredTheme);

  // Applied right after each render that sets a theme, the first one included.
  useLayoutEffect(() => applyTheme(theme), [theme]);

  const toggle = useCallback(() => setTheme((current) => (current === 'dark' ? 'light' : 'dark')), []);
  const value = useMemo(() => ({ theme, toggle }), [theme, toggle]);

  return <ThemeContext.Provider value={value}>{children}</ThemeContext.Provider>;
}

export function useTheme(): ThemeValue {
  const value = useContext(ThemeContext);
  if (!value) throw new Error('useTheme must be used within ThemeProvider');
  return value;
}
