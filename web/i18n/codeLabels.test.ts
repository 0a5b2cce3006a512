import { codeLabel, rolesLabel, type CodeKind } from './codeLabels';
import { chooseLanguage } from './language';

afterEach(() => chooseLanguage('system'));

describe('codeLabel', () => {
  it.each<[CodeKind, string, string, string]>([
    ['role', 'agency-admin', 'agency administrator', 'msimamizi wa shirika'],
    ['role', 'government-officer', 'government officer', 'afisa wa serikali'],
    ['notificationStatus', 'unread', 'Not read', 'Haijasomwa'],
    ['applicationState', 'under_review', 'Under review', 'Inakaguliwa'],
    ['responderCategory', 'private_security', 'private security', 'walinzi wa kampuni binafsi'],
    ['disasterType', 'landslide', 'Landslide', 'Maporomoko ya ardhi'],
    ['disasterStatus', 'contained', 'Contained', 'Yamedhibitiwa'],
    ['disasterSeverity', 'severe', 'Severe', 'Hatari kali'],
    ['disasterSeverity', 'critical', 'Critical', 'Hatari kubwa sana'],
    ['organisationType', 'fire_service', 'fire service', 'zimamoto'],
  ])('%s "%s" reads "%s", in Kiswahili "%s"', (kind, code, english, swahili) => {
    chooseLanguage('en');
    expect(codeLabel(kind, code)).toBe(english);
    chooseLanguage('sw');
    expect(codeLabel(kind, code)).toBe(swahili);
  });

  it.each<[CodeKind, string | null | undefined, string]>([
    ['role', 'county-liaison', 'county-liaison'],
    ['applicationState', 'Submitted', 'Submitted'],
    ['disasterType', 'constructor', 'constructor'],
    ['organisationType', '', ''],
    ['notificationStatus', null, ''],
    ['disasterStatus', undefined, ''],
  ])('%s %j, which the page does not know, is shown as sent: %j', (kind, code, shown) => {
    chooseLanguage('sw');
    expect(codeLabel(kind, code)).toBe(shown);
  });

  it('words a user\'s roles in order, and no roles as a citizen', () => {
    chooseLanguage('sw');
    expect(rolesLabel(['dispatcher', 'county-liaison'])).toBe('mratibu wa kutuma msaada, county-liaison');
    expect(rolesLabel([])).toBe('raia');
  });
});
