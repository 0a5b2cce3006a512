import { readItems, readList, readRecord } from './replyShape';
import { en } from '../../i18n/en';

const UNREADABLE_REPLY = en['failure.unreadableReply'];

const unreadable = (read: () => unknown) => expect(read).toThrow(UNREADABLE_REPLY);

describe('reply shapes', () => {
  it.each([
    ['null', null],
    ['an array', [1, 2]],
    ['a missing member', { id: 'a' }],
    ['a member of the wrong type', { id: 'a', count: '3' }],
    ['a text where a record belongs', { id: 'a', count: 3, owner: 'x' }],
  ])('refuses a record with %s', (_, reply) => unreadable(() => readRecord(reply, { id: 'text', count: 'number', owner: 'record' })));

  it('passes a sound record through unchanged, extra members included', () => {
    const reply = { id: 'a', count: 0, owner: {}, extra: true };
    expect(readRecord(reply, { id: 'text', count: 'number', owner: 'record' })).toBe(reply);
  });

  it.each([
    ['null', null],
    ['an object', { items: [] }],
    ['an entry without its members', [{}]],
    ['an entry of the wrong type', [{ id: 7 }]],
  ])('refuses a list that is %s', (_, reply) => unreadable(() => readList(reply, { id: 'text' })));

  it.each([
    ['null', null],
    ['an array', [{ id: 'a' }]],
    ['without items', {}],
    ['with null items', { items: null }],
    ['with text items', { items: 'text' }],
  ])('refuses a page that is %s', (_, reply) => unreadable(() => readItems(reply, { id: 'text' })));

  it('reads an empty list and the items of a sound page', () => {
    expect(readList([], { id: 'text' })).toEqual([]);
    expect(readItems({ items: [{ id: 'a' }], page: 1 }, { id: 'text' })).toEqual([{ id: 'a' }]);
  });
});
