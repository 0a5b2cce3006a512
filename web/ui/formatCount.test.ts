import { formatCount } from './formatCount';
import { chooseLanguage } from '../i18n/language';

afterEach(() => chooseLanguage('system'));

describe('formatCount', () => {
  it.each([
    ['en', 125000, '125,000'],
    ['en', 7, '7'],
    ['en', 1250000, '1,250,000'],
    ['sw', 125000, '125,000'],
    ['sw', 0, '0'],
    ['sw', 1250000, '1,250,000'],
  ] as const)('in %s writes %d as %s', (language, count, text) => {
    chooseLanguage(language);
    expect(formatCount(count)).toBe(text);
  });
});
