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

describe('the Kiswahili words a review found misleading', () => {
  const texts = (entry: string | Record<string, string>) => Object.values(forms(entry));
  const all = keys.flatMap((key) => texts(sw[key]).map((text) => [key, text] as const));

  it.each<[TextKey, string]>([
    ['signIn.code', 'Nambari ya uthibitisho'],
    ['signIn.sendCode', 'Nitumie nambari ya uthibitisho'],
    ['severity.low', 'Hatari ndogo'],
    ['severity.moderate', 'Hatari ya wastani'],
    ['severity.high', 'Hatari kubwa'],
    ['severity.critical', 'Hatari kubwa sana'],
    ['severity.extreme', 'Hatari ya kupindukia'],
    ['dispatch.none', 'Hakuna tukio linalosubiri kutumiwa msaada'],
    ['assignments.resolve', 'Tumemaliza'],
    ['assignments.noneHint', 'Kwa sasa hujakabidhiwa jukumu lolote.'],
    ['dashboard.dispatchesInProgress', 'Majukumu yanayoendelea'],
    ['incident.timeline', 'Historia ya hali'],
    ['settings.roles', 'Nafasi'],
    ['responderCategory.private_security', 'walinzi wa kampuni binafsi'],
  ])('%s reads "%s"', (key, text) => {
    expect(sw[key]).toBe(text);
  });

  it('says what a waiting report has waited, not the hour it waits for', () => {
    expect(translate('sw', sw, 'waiting.minutes', { count: 5 })).toBe('imesubiri kwa dakika 5');
    expect(translate('sw', sw, 'waiting.hours', { hours: 3, minutes: 5 })).toBe('imesubiri kwa saa 3 na dakika 5');
    expect(translate('sw', sw, 'waiting.days', { days: 2, hours: 3 })).toBe('imesubiri kwa siku 2 na saa 3');
  });

  it('tells the offline banner\'s reader that what they write is sent later, without "send" twice', () => {
    expect(sw['offline.banner']).toMatch(/ Ripoti utakazoandika zitatumwa mtandao ukirudi\.$/);
  });

  it('says "nambari" and never "namba"; never "kipindi" for a session', () => {
    expect(all.filter(([, text]) => /\bnamba\b/i.test(text))).toEqual([]);
    expect(all.filter(([, text]) => /kipindi|vipindi/i.test(text))).toEqual([]);
  });

  it('words an ended session as the time of the sign-in being over', () => {
    for (const key of ['report.savedForSignIn', 'report.sosSavedForSignIn', 'frame.sessionRefused', 'outbox.signInNeeded'] as const) {
      expect(sw[key]).toMatch(/^Muda wako wa kuingia umekwisha/);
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
