import { en } from './en';
import { sw } from './sw';
import { translate, type Catalogue, type TextKey } from './texts';

const keys = Object.keys(en) as TextKey[];
const placeholders = (text: string) => [...text.matchAll(/\{(\w+)\}/g)].map((match) => match[1]).sort();
const forms = (entry: string | Record<string, string>) => (typeof entry === 'string' ? { text: entry } : entry);

describe('the Kiswahili catalogue', () => {
  // The type makes a missing key a build error; this catches what the type lets through: an
  // empty text, a key English does not have, a value the text forgets or invents.
  it('has a text for every English key, and no other key', () => {
    expect(Object.keys(sw).sort()).toEqual([...keys].sort());
  });

  it.each(keys)('%s: every form is non-empty and has the placeholders of the English', (key) => {
    const english = forms((en as Catalogue)[key]);
    const swahili = forms(sw[key]);
    const expected = placeholders(english.other ?? english.text);
    expect(Object.keys(swahili).length).toBeGreaterThan(0);
    for (const text of Object.values(swahili)) {
      expect(text.trim()).not.toBe('');
      expect(placeholders(text)).toEqual(expected);
    }
  });
});

describe('translate', () => {
  it('fills placeholders and keeps one it has no value for', () => {
    expect(translate('en', en, 'dashboard.signedInAs', { name: 'Amina', roles: 'citizen' })).toBe('Signed in as Amina · citizen');
    expect(translate('en', en, 'dashboard.signedInAs', { name: 'Amina' })).toBe('Signed in as Amina · {roles}');
    // A value that itself looks like a placeholder is shown as it is, not filled again.
    expect(translate('en', en, 'signIn.sandboxCode', { code: '{code}' })).toBe('Sandbox code: {code}');
  });

  it.each([
    [1, '1 report is waiting to be sent. Sign out anyway? It will be sent the next time you sign in.'],
    [2, '2 reports are waiting to be sent. Sign out anyway? They will be sent the next time you sign in.'],
    [0, '0 reports are waiting to be sent. Sign out anyway? They will be sent the next time you sign in.'],
  ])('takes the plural form of %i from the language rules', (count, text) => {
    expect(translate('en', en, 'outbox.signOutQuestion', { count })).toBe(text);
  });

  it('takes the Kiswahili plural form from the Kiswahili rules', () => {
    expect(translate('sw', sw, 'outbox.signOutQuestion', { count: 1 })).toMatch(/^Ripoti 1 inasubiri/);
    expect(translate('sw', sw, 'outbox.signOutQuestion', { count: 3 })).toMatch(/^Ripoti 3 zinasubiri/);
  });
});
