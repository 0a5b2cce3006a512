import { LAST_KNOWN_BOUND, LastKnown } from './lastKnown';

const storedSize = () => {
  let size = 0;
  for (let index = 0; index < localStorage.length; index += 1) {
    const key = localStorage.key(index)!;
    if (key.startsWith('velmora.lastKnown.')) size += key.length + localStorage.getItem(key)!.length;
  }
  return size;
};

describe('last known data', () => {
  beforeEach(() => localStorage.clear());
  afterEach(() => vi.restoreAllMocks());

  it('keeps each entry with its load time, per account, and forgets one account whole', () => {
    LastKnown.write('usr-1', 'alerts', [{ id: 'a1' }], 1000);
    LastKnown.write('usr-1', 'profile', { user: { fullName: 'A' } }, 2000);
    LastKnown.write('usr-1/x', 'alerts', [{ id: 'other' }], 3000);
    expect(LastKnown.read('usr-1', 'alerts')).toEqual({ data: [{ id: 'a1' }], loadedAt: 1000 });
    expect(LastKnown.read('usr-2', 'alerts')).toBeNull();
    expect(Object.keys(localStorage).every((key) => key.startsWith('velmora.'))).toBe(true);
    LastKnown.forget('usr-1');
    expect(LastKnown.read('usr-1', 'alerts')).toBeNull();
    expect(LastKnown.read('usr-1', 'profile')).toBeNull();
    // An account whose name starts with another's keeps its entries.
    expect(LastKnown.read('usr-1/x', 'alerts')?.data).toEqual([{ id: 'other' }]);
  });

  it('stays under its bound, the oldest entries going first, and leaves other data alone', () => {
    localStorage.setItem('velmora.outbox', '[]');
    const chunk = 'x'.repeat(300_000);
    for (let n = 0; n < 12; n += 1) LastKnown.write(n % 2 ? 'usr-a' : 'usr-b', `list-${n}`, chunk, 1000 + n);
    expect(storedSize()).toBeLessThanOrEqual(LAST_KNOWN_BOUND);
    expect(storedSize()).toBeGreaterThan(LAST_KNOWN_BOUND - 400_000);
    expect(LastKnown.read('usr-a', 'list-11')).not.toBeNull();
    expect(LastKnown.read('usr-b', 'list-0')).toBeNull();
    expect(localStorage.getItem('velmora.outbox')).toBe('[]');
    // A reply larger than the whole store is not kept, and takes the older copy of itself away.
    LastKnown.write('usr-a', 'list-11', 'y'.repeat(LAST_KNOWN_BOUND), 5000);
    expect(LastKnown.read('usr-a', 'list-11')).toBeNull();
  });

  it('drops a write that the full storage refuses, and reads an unreadable entry as none', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    expect(() => LastKnown.write('usr-1', 'alerts', [1])).not.toThrow();
    vi.restoreAllMocks();
    localStorage.setItem('velmora.lastKnown.usr-1/alerts', '{not json');
    expect(LastKnown.read('usr-1', 'alerts')).toBeNull();
    localStorage.setItem('velmora.lastKnown.usr-1/alerts', '{"data":[1]}');
    expect(LastKnown.read('usr-1', 'alerts')).toBeNull();
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('storage gone');
    });
    expect(LastKnown.read('usr-1', 'alerts')).toBeNull();
  });
});
