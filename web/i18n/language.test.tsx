import { render, screen, act } from '@testing-library/preact';
import { LanguageProvider, useTexts } from './LanguageProvider';
import { chooseLanguage, currentLanguage, languageChoice, systemLanguage, userLocale } from './language';

afterEach(() => chooseLanguage('system'));

describe('systemLanguage', () => {
  it.each([
    [['sw-KE', 'en-US'], 'sw'],
    [['sw'], 'sw'],
    [['SW_ke'], 'sw'],
    [['fr-FR', 'en-GB', 'sw'], 'en'],
    [['fr-FR', 'sw-TZ'], 'sw'],
    [['de-DE'], 'en'],
    [[], 'en'],
  ])('%j gives %s', (languages, expected) => {
    expect(systemLanguage(languages)).toBe(expected);
  });
});

describe('the language choice', () => {
  it('is kept under a velmora key, and "System" keeps nothing', () => {
    chooseLanguage('sw');
    expect(localStorage.getItem('velmora.language')).toBe('sw');
    expect(currentLanguage()).toBe('sw');
    chooseLanguage('system');
    expect(localStorage.getItem('velmora.language')).toBeNull();
    expect(currentLanguage()).toBe('en');
  });

  it('sets the document language', () => {
    chooseLanguage('sw');
    expect(document.documentElement.lang).toBe('sw');
    chooseLanguage('en');
    expect(document.documentElement.lang).toBe('en');
  });

  it('follows a change made by another window of the same profile', () => {
    localStorage.setItem('velmora.language', 'sw');
    act(() => {
      window.dispatchEvent(new StorageEvent('storage', { key: 'velmora.language', newValue: 'sw' }));
    });
    expect(languageChoice()).toBe('sw');
    expect(document.documentElement.lang).toBe('sw');
  });

  it('redraws what is shown at once, without losing its state', () => {
    let draws = 0;
    function Heading() {
      const t = useTexts();
      draws += 1;
      return <h1>{t('nav.incidents')}</h1>;
    }
    render(
      <LanguageProvider>
        <input aria-label="kept" />
        <Heading />
      </LanguageProvider>,
    );
    const kept = screen.getByLabelText('kept') as HTMLInputElement;
    kept.value = 'typed';
    expect(screen.getByRole('heading').textContent).toBe('Incidents');
    act(() => chooseLanguage('sw'));
    expect(screen.getByRole('heading').textContent).toBe('Matukio');
    expect((screen.getByLabelText('kept') as HTMLInputElement).value).toBe('typed');
    expect(draws).toBe(2);
  });

  it('gives dates the desktop locale while the page speaks its language, else the Kenyan form of the language', () => {
    // The test engine's desktop language is English.
    expect(userLocale()).toBeUndefined();
    chooseLanguage('sw');
    expect(userLocale()).toBe('sw-KE');
  });
});
