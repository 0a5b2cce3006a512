import { formatDateTime, formatTimeOfDay } from './formatDateTime';
import { chooseLanguage } from '../i18n/language';

afterEach(() => {
  chooseLanguage('system');
  vi.restoreAllMocks();
});

// The test engine's desktop speaks US English, whose clock has 12 hours.
const MOMENT = '2026-12-12T14:32:05Z';
const HOUR = new Date(MOMENT).getHours();
const desktopSpeaks = (...languages: string[]) => vi.spyOn(navigator, 'languages', 'get').mockReturnValue(languages);

describe('formatDateTime', () => {
  it.each(['2026-12-12T15:23:00Z', '2024-02-29T00:00:59.999+03:00', '1999-12-31T23:59:59Z'])(
    'shows %j exactly as the locale conversion of the engine does',
    (iso) => {
      expect(formatDateTime(iso)).toBe(new Date(iso).toLocaleString());
    },
  );

  it.each(['not a date', '', '2026-13-45T99:00:00Z'])('shows nothing for %j, which is no time at all, in either language', (iso) => {
    expect(formatDateTime(iso)).toBe('');
    chooseLanguage('sw');
    expect(formatDateTime(iso)).toBe('');
  });
});

describe('times in Kiswahili', () => {
  it('gives dates the Kenyan form when the desktop speaks another language', () => {
    chooseLanguage('sw');
    expect(formatDateTime('2024-02-29T00:00:59.999+03:00')).toBe(new Date('2024-02-29T00:00:59.999+03:00').toLocaleString('sw-KE', { hourCycle: 'h23' }));
  });

  it.each([
    ['a desktop in US English', ['en-US']],
    ['a Kiswahili desktop, whose locale the engine may write with 12 hours', ['sw-KE']],
  ])('uses the 24-hour clock on %s', (_desktop, languages) => {
    desktopSpeaks(...languages);
    chooseLanguage('sw');
    const clock = `${String(HOUR).padStart(2, '0')}:32`;
    expect(formatTimeOfDay(Date.parse(MOMENT))).toBe(clock);
    expect(formatDateTime(MOMENT)).toContain(`${HOUR}:32:05`);
    expect(formatDateTime(MOMENT)).not.toMatch(/AM|PM/i);
  });

  it('keeps the desktop clock while the page speaks the desktop language', () => {
    chooseLanguage('en');
    expect(formatTimeOfDay(Date.parse(MOMENT))).toBe(new Date(MOMENT).toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' }));
  });

  it('shows nothing for a time of day that cannot be read', () => {
    expect(formatTimeOfDay(Number.NaN)).toBe('');
  });
});
