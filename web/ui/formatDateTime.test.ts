import { formatDateTime } from './formatDateTime';
import { chooseLanguage } from '../i18n/language';

describe('formatDateTime', () => {
  it.each(['2026-12-12T15:23:00Z', '2024-02-29T00:00:59.999+03:00', '1999-12-31T23:59:59Z'])(
    'shows %j exactly as the locale conversion of the engine does',
    (iso) => {
      expect(formatDateTime(iso)).toBe(new Date(iso).toLocaleString());
    },
  );

  it.each(['not a date', '', null, undefined])('shows nothing for a time that is %j', (iso) => {
    expect(formatDateTime(iso)).toBe('');
  });
});

describe('formatDateTime in a language the desktop does not speak', () => {
  afterEach(() => chooseLanguage('system'));

  it.each(['2026-12-12T15:23:00Z', '2024-02-29T00:00:59.999+03:00'])('shows %j in the Kenyan form of Kiswahili', (iso) => {
    chooseLanguage('sw');
    expect(formatDateTime(iso)).toBe(new Date(iso).toLocaleString('sw-KE'));
    chooseLanguage('en');
    expect(formatDateTime(iso)).toBe(new Date(iso).toLocaleString());
  });
});
