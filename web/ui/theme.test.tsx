import { fireEvent, render, screen } from '@testing-library/preact';
import { ThemeProvider, useTheme } from './theme';

function ThemeProbe() {
  const { theme, toggle } = useTheme();
  return (
    <button type="button" onClick={toggle}>
      {theme}
    </button>
  );
}

function mount() {
  render(
    <ThemeProvider>
      <ThemeProbe />
    </ThemeProvider>,
  );
  return screen.getByRole('button');
}

const root = () => document.documentElement.getAttribute('data-theme');

describe('theme store', () => {
  beforeEach(() => document.documentElement.removeAttribute('data-theme'));

  it.each([
    ['nothing stored', null, 'light'],
    ['"light"', 'light', 'light'],
    ['"dark"', 'dark', 'dark'],
    ['"Dark" with a capital', 'Dark', 'light'],
    ['other text', 'night', 'light'],
  ])('starts from %s as %s and writes the key back', (_case, stored, expected) => {
    if (stored !== null) localStorage.setItem('velmora.theme', stored);
    const button = mount();
    expect(button.textContent).toBe(expected);
    expect(root()).toBe(expected);
    expect(localStorage.getItem('velmora.theme')).toBe(expected);
  });

  it('toggles to dark and back, with the attribute and the key following each change', () => {
    const button = mount();
    fireEvent.click(button);
    expect([button.textContent, root(), localStorage.getItem('velmora.theme')]).toEqual(['dark', 'dark', 'dark']);
    fireEvent.click(button);
    expect([button.textContent, root(), localStorage.getItem('velmora.theme')]).toEqual(['light', 'light', 'light']);
  });

  it('refuses to be used outside its provider', () => {
    const spy = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => render(<ThemeProbe />)).toThrow('useTheme must be used within ThemeProvider');
    spy.mockRestore();
  });
});
