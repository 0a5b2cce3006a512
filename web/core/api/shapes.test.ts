import { REPLIES } from './replies';
import {
  listOf,
  pageOf,
  readDisasterDashboard,
  readIncident,
  readOtpChallenge,
  readProfile,
  readResponderApplication,
} from './shapes';
import { en } from '../../i18n/en';

const UNREADABLE_REPLY = en['failure.unreadableReply'];

const unreadable = (read: () => unknown) => expect(read).toThrow(UNREADABLE_REPLY);
const readId = (value: unknown) => {
  const id = (value as { id?: unknown } | null)?.id;
  if (typeof id !== 'string') throw new Error(UNREADABLE_REPLY);
  return id;
};

const INCIDENT = {
  id: 'inc-1',
  ref: 'VLM-24-0001',
  title: 'Kiosk fire',
  description: 'Smoke',
  categorySlug: 'fire',
  severity: 'high',
  status: 'received',
  lat: -1.3064,
  lng: 36.82748,
  createdAt: '2024-05-01T08:30:00Z',
};

describe('lists and pages', () => {
  it.each([
    ['null', null],
    ['an object', { items: [] }],
    ['an entry that cannot be read', [{ id: 'a' }, {}]],
    ['an entry of the wrong type', [{ id: 7 }]],
  ])('refuses a list that is %s', (_, reply) => unreadable(() => listOf(readId)(reply)));

  it.each([
    ['null', null],
    ['an array', [{ id: 'a' }]],
    ['without items', {}],
    ['with null items', { items: null }],
    ['with text items', { items: 'text' }],
  ])('refuses a page that is %s', (_, reply) => unreadable(() => pageOf(readId)(reply)));

  it('reads an empty list, and the items of a sound page in the order sent', () => {
    expect(listOf(readId)([])).toEqual([]);
    expect(pageOf(readId)({ items: [{ id: 'b' }, { id: 'a' }], page: 1 })).toEqual(['b', 'a']);
  });
});

describe('every operation', () => {
  // The replies the page does not read, and the created incident, read where it is used.
  const unread = new Set([
    'updateProfile', 'createIncident', 'uploadEvidence', 'assignIncident', 'respondAssignment', 'updateAssignmentStatus',
    'submitResponderApplication', 'reviewResponderApplication', 'markNotificationRead', 'markAllNotificationsRead',
    'revokeDevice', 'revokeSession',
  ]);
  // Where a missing record has a reading of its own: no summary, or a code challenge without a code.
  const accepted: Record<string, readonly unknown[]> = {
    disasterDashboard: [null],
    requestOtp: [null, {}, [1]],
    requestEmailOtp: [null, {}, [1]],
  };
  const readers = Object.entries(REPLIES).filter(([name]) => !unread.has(name));

  it.each(readers)('%s refuses null, an empty record and a list of numbers, unless decided otherwise', (name, reader) => {
    for (const reply of [null, {}, [1]]) {
      if ((accepted[name] ?? []).includes(reply) || (accepted[name] ?? []).some((value) => JSON.stringify(value) === JSON.stringify(reply))) {
        expect(() => reader(reply)).not.toThrow();
      } else {
        unreadable(() => reader(reply));
      }
    }
  });
});

describe('what a record requires', () => {
  it.each<[string, Record<string, unknown>, Partial<Record<string, unknown>>]>([
    ['numbers', { lat: -1.2864, lng: 36.8172 }, { lat: -1.2864, lng: 36.8172 }],
    ['numeric text', { lat: '-1.2864', lng: ' 36.8172 ' }, { lat: -1.2864, lng: 36.8172 }],
    ['zero', { lat: 0, lng: '0' }, { lat: 0, lng: 0 }],
    ['no coordinates', { lat: undefined, lng: null }, { lat: null, lng: null }],
    ['coordinates that are no numbers', { lat: 'north', lng: { deg: 1 } }, { lat: null, lng: null }],
    ['no title or description', { title: undefined, description: null }, { title: undefined, description: null }],
    ['no timeline', {}, { updates: [] }],
    ['a severity it does not know', { severity: 'extreme' }, { severity: 'extreme' }],
  ])('an incident with %s is read, and still listed', (_, changes, expected) => {
    expect(readIncident({ ...INCIDENT, ...changes })).toMatchObject({ id: 'inc-1', ...expected });
  });

  it.each([
    ['no reference', { ref: undefined }],
    ['no category', { categorySlug: null }],
    ['a title that is not text', { title: { text: 'x' } }],
    ['a timeline that is not a list', { updates: 'none' }],
    ['a timeline entry without its status', { updates: [{ id: 'u1', createdAt: '2024-05-01T08:30:00Z' }] }],
    ['no time of reporting', { createdAt: 7 }],
  ])('an incident with %s cannot be read', (_, changes) => unreadable(() => readIncident({ ...INCIDENT, ...changes })));

  it('keeps no member the page does not read', () => {
    expect(readIncident({ ...INCIDENT, internalScore: 9 })).not.toHaveProperty('internalScore');
  });

  it('a profile without roles is a citizen\'s; roles that are not texts cannot be read', () => {
    expect(readProfile({ user: { fullName: 'A' } }).user.roles).toEqual([]);
    unreadable(() => readProfile({ user: { roles: ['dispatcher', 3] } }));
    unreadable(() => readProfile({ user: null }));
  });

  it('a summary without a body is no summary; one without its kinds has none', () => {
    expect(readDisasterDashboard(null)).toBeNull();
    expect(readDisasterDashboard({ activeDisasters: 1, affectedEstimate: 20 })).toEqual({ activeDisasters: 1, affectedEstimate: 20, byType: [] });
    unreadable(() => readDisasterDashboard({ activeDisasters: 1, affectedEstimate: 20, byType: 'flood' }));
  });

  it('a code challenge shows a code only where one was sent', () => {
    expect(readOtpChallenge({ devCode: '123456' })).toEqual({ devCode: '123456' });
    expect(readOtpChallenge({ devCode: 7 })).toEqual({ devCode: null });
    expect(readOtpChallenge(null)).toEqual({ devCode: null });
  });

  it('an application names its applicant only where one was sent', () => {
    const application = { id: 'a1', organizationName: 'Red Cross', category: 'paramedic', state: 'submitted' };
    expect(readResponderApplication(application).applicant).toBeUndefined();
    expect(readResponderApplication({ ...application, applicant: { fullName: 'Amina' } }).applicant).toEqual({ fullName: 'Amina' });
    unreadable(() => readResponderApplication({ ...application, applicant: 'Amina' }));
  });
});
