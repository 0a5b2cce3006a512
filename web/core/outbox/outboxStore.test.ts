// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { OutboxStore } from './outboxStore';
import { accountOf } from '../shared/account';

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
  it('keeps entries in local storage per account, and skips damaged ones', async () => {
    const mine = await OutboxStore.add('u1', REPORT, true, 5);
    await OutboxStore.add('u2', REPORT, false, 0);
    const stored = JSON.parse(localStorage.getItem('velmora.outbox')!);
    stored.push({ id: 'x', account: 'u1', report: { category: 'fire', lat: 'north' }, sos: false, savedAt: '' }, null);
    localStorage.setItem('velmora.outbox', JSON.stringify(stored));
    expect(OutboxStore.entries('u1')).toEqual([mine]);
    expect(mine).toMatchObject({ tries: 1, retryAt: 5 });
    await OutboxStore.remove(mine.id);
    expect(OutboxStore.entries('u1')).toEqual([]);
    expect(OutboxStore.entries('u2')).toHaveLength(1);
  });

  it('an unreadable store reads as empty, and a refused write is an error, not a saved report', async () => {
    localStorage.setItem('velmora.outbox', '{not json');
    expect(OutboxStore.entries('u1')).toEqual([]);
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = () => {
      throw new DOMException('full', 'QuotaExceededError');
    };
    try {
      await expect(OutboxStore.add('u1', REPORT, false, 0)).rejects.toThrow('full');
    } finally {
      Storage.prototype.setItem = setItem;
    }
  });
});

describe('schedules', () => {
  it('an entry kept before schedules were stored is due at once; a later failure moves only its own', async () => {
    localStorage.setItem('velmora.outbox', JSON.stringify([{ id: 'old', account: 'u1', report: REPORT, sos: false, savedAt: '2026-01-01T00:00:00Z' }]));
    const kept = await OutboxStore.add('u1', REPORT, true, 1000);
    expect(OutboxStore.entries('u1').map(({ id, tries, retryAt }) => [id, tries, retryAt])).toEqual([['old', 0, 0], [kept.id, 1, 1000]]);
    await OutboxStore.failedAgain('old', 1, 2000);
    expect(OutboxStore.entries('u1').map(({ tries, retryAt }) => [tries, retryAt])).toEqual([[1, 2000], [1, 1000]]);
  });

  it('a failure recorded for an entry removed meanwhile does not bring it back', async () => {
    const entry = await OutboxStore.add('u1', REPORT, false, 0);
    await OutboxStore.remove(entry.id);
    await OutboxStore.failedAgain(entry.id, 2, 4000);
    expect(OutboxStore.entries('u1')).toEqual([]);
  });
});
