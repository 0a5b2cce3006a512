import { AlertSeverityPalette, SeverityPalette, StatusPalette } from './palettes';

describe('palettes', () => {
  it.each([
    ['low', { label: 'Low', tone: 'info', color: '#3B82F6' }],
    ['critical', { label: 'Critical', tone: 'danger-solid', color: '#DC2626' }],
    ['extreme', { label: 'Extreme', tone: 'muted', color: '#64748B' }],
    ['High', { label: 'High', tone: 'muted', color: '#64748B' }],
    ['constructor', { label: 'constructor', tone: 'muted', color: '#64748B' }],
    [undefined, { label: '', tone: 'muted', color: '#64748B' }],
  ])('severity %s', (key, entry) => {
    expect(SeverityPalette(key)).toEqual(entry);
  });

  it.each([
    ['en_route', { label: 'En route', tone: 'warning' }],
    ['EN_ROUTE', { label: 'EN_ROUTE', tone: 'muted' }],
    ['pending_verification', { label: 'Pending verification', tone: 'info' }],
    ['resolved', { label: 'Resolved', tone: 'success' }],
    ['escalated', { label: 'Escalated', tone: 'danger' }],
    ['toString', { label: 'toString', tone: 'muted' }],
    [null, { label: '', tone: 'muted' }],
  ])('status %s', (key, entry) => {
    expect(StatusPalette(key)).toEqual(entry);
  });

  it.each([
    ['critical', { label: 'Critical', tone: 'danger-solid' }],
    ['national_emergency', { label: 'National emergency', tone: 'danger-solid' }],
    ['advisory', { label: 'Advisory', tone: 'info' }],
    ['unknown', { label: 'unknown', tone: 'muted' }],
  ])('alert severity %s', (key, entry) => {
    expect(AlertSeverityPalette(key)).toEqual(entry);
  });
});
