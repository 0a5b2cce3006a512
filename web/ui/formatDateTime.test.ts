import { formatDateTime } from './formatDateTime';

describe('formatDateTime', () => {
  it.each(['2026-12-12T15:23:00Z', '2024-02-29T00:00:59.999+03:00', '1999-12-31T23:59:59Z', 'not a date', ''])(
    'shows %j exactly as the locale conversion of the engine does',
    (iso) => {
      expect(formatDateTime(iso)).toBe(new Date(iso).toLocaleString());
    },
  );
});
