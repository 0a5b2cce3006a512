// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { OutboxStore, accountOf } from './outboxStore';

const REPORT = { category: 'fire', severity: 'high', description: '', lat: 0.5, lng: 36 } as const;

describe('accountOf', () => {
  it.each([
    ['the server key first', { id: 'u1', phone: '+254700100001', roles: [] }, 'u1'],
    ['else the phone number', { id: '', phone: '+254700100001', email: 'a@example.ke', roles: [] }, '+254700100001'],
    ['else the address', { phone: null, email: 'a@example.ke', roles: [] }, 'a@example.ke'],
    ['nothing to tell the account by', { roles: [] }, null],
  ])('%s', (_name, user, expected) => {
    expect(accountOf(user)).toBe(expected);
  });
});

describe('OutboxStore', () => {
  it('keeps entries in local storage per account, and skips damaged ones', () => {
    const mine = OutboxStore.add('u1', REPORT, true);
    OutboxStore.add('u2', REPORT, false);
    const stored = JSON.parse(localStorage.getItem('velmora.outbox')!);
    stored.push({ id: 'x', account: 'u1', report: { category: 'fire', lat: 'north' }, sos: false, savedAt: '' }, null);
    localStorage.setItem('velmora.outbox', JSON.stringify(stored));
    expect(OutboxStore.entries('u1')).toEqual([mine]);
    OutboxStore.remove(mine.id);
    expect(OutboxStore.entries('u1')).toEqual([]);
    expect(OutboxStore.entries('u2')).toHaveLength(1);
  });

  it('an unreadable store reads as empty, and a refused write is an error, not a saved report', () => {
    localStorage.setItem('velmora.outbox', '{not json');
    expect(OutboxStore.entries('u1')).toEqual([]);
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = () => {
      throw new DOMException('full', 'QuotaExceededError');
    };
    try {
      expect(() => OutboxStore.add('u1', REPORT, false)).toThrow('full');
    } finally {
      Storage.prototype.setItem = setItem;
    }
  });
});
