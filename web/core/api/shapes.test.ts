import { REPLIES } from './replies';
import {
  leftOutOf,
  listOf,
  pageOf,
  readDisasterDashboard,
  readIncident,
  readLiveEvent,
  readOtpChallenge,
  readProfile,
  readResponderApplication,
  readTokenPair,
} from './shapes';
import { en } from '../../i18n/en';
import type { LiveEvent } from './records';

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
    ['text', 'alerts'],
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
    expect(leftOutOf(listOf(readId)([{ id: 'a' }]))).toBe(0);
  });

  it.each([
    ['a list', (reply: unknown[]) => listOf(readId)(reply)],
    ['a page', (reply: unknown[]) => pageOf(readId)({ items: reply })],
  ])('%s keeps every entry it can read, in order, and counts the ones it left out', (_, read) => {
    const list = read([{ id: 'a' }, {}, { id: 7 }, null, { id: 'b' }]);
    expect(list).toEqual(['a', 'b']);
    expect(leftOutOf(list)).toBe(3);
  });
});

// The table of shapes.md, checked member by member against a full record of each kind: without an
// identifying member the record is left out of its list; without a member that is only shown, or
// with one of another type, it is still listed with that member absent.
describe('what identifies a record and what is only shown', () => {
  const FULL = {
    categories: { record: { slug: 'fire', labelEn: 'Fire' }, identifies: ['slug'] },
    myIncidents: { record: { ...INCIDENT, updates: [{ id: 'u1', toStatus: 'received', note: 'n', createdAt: '2024-05-01T08:31:00Z' }] }, identifies: ['id', 'ref'] },
    incidentEvidence: { record: { id: 'e1', fileName: 'a.jpg', sha256: 'ab'.repeat(32), sizeBytes: 2048 }, identifies: ['id'] },
    activeAlerts: { record: { id: 'a1', severity: 'warning', category: 'Flood', title: 'River rising', body: 'Move to high ground', instructions: 'Go' }, identifies: ['id'] },
    disasters: { record: { id: 'd1', name: 'Floods', type: 'flood', areaName: 'Tana', severity: 'high', status: 'active' }, identifies: ['id'] },
    eligibleOrganizations: { record: { id: 'o1', name: 'Red Cross', type: 'ngo' }, identifies: ['id'] },
    myAssignments: {
      record: { id: 's1', status: 'assigned', incident: { ref: 'VLM-1', severity: 'high', title: 'Fire' }, organization: { name: 'Fire brigade' } },
      identifies: ['id', 'status'],
      absent: { incident: { ref: null, severity: null, title: null }, organization: { name: null } },
    },
    myResponderApplications: {
      record: { id: 'p1', organizationName: 'Red Cross', category: 'paramedic', state: 'submitted', applicant: { fullName: 'Amina' } },
      identifies: ['id'],
    },
    devices: { record: { id: 'v1', name: 'Laptop', platform: 'linux', lastSeenAt: '2024-05-01T08:30:00Z' }, identifies: ['id'] },
    sessions: { record: { id: 's1', userAgent: 'VELMORA', createdAt: '2024-05-01T08:30:00Z' }, identifies: ['id'] },
  } as const;
  const pages = { notifications: { record: { id: 'n1', title: 'T', body: 'B', status: 'unread', createdAt: '2024-05-01T08:30:00Z' }, identifies: ['id'] } };

  const cases = [
    ...Object.entries(FULL).map(([name, entry]) => [name, entry, (reply: unknown[]) => REPLIES[name as keyof typeof FULL](reply) as unknown[]] as const),
    ...Object.entries(pages).map(([name, entry]) => [name, entry, (reply: unknown[]) => REPLIES.notifications({ items: reply }) as unknown[]] as const),
  ];

  it.each(cases)('%s', (_name, entry, read) => {
    const { record, identifies } = entry;
    const absent: Record<string, unknown> = { updates: [], ...('absent' in entry ? entry.absent : {}) };
    const [whole] = read([record]);
    expect(whole).toMatchObject(record);
    for (const member of Object.keys(record)) {
      for (const broken of [undefined, { wrong: 'type' }]) {
        const list = read([{ ...record, [member]: broken }, record]);
        if ((identifies as readonly string[]).includes(member)) {
          expect(list, `without ${member}`).toEqual([whole]);
          expect(leftOutOf(list)).toBe(1);
        } else {
          expect(list, `without ${member}`).toHaveLength(2);
          expect(list[0]).toMatchObject({ [member]: member in absent ? absent[member] : null });
          expect(leftOutOf(list)).toBe(0);
        }
      }
    }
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

  it.each(readers)('%s refuses null and an empty record, unless decided otherwise', (name, reader) => {
    for (const reply of [null, {}]) {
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
    ['numeric text with blanks and an exponent', { lat: ' 1e-1 ', lng: '+36.' }, { lat: 0.1, lng: 36 }],
    ['blank coordinates, which are no position (never 0, 0)', { lat: '', lng: '  ' }, { lat: null, lng: null }],
    ['a number followed by text', { lat: '-1.28 S', lng: '36.8' }, { lat: null, lng: 36.8 }],
    ['hexadecimal and infinite text', { lat: '0x1', lng: 'Infinity' }, { lat: null, lng: null }],
    ['numbers that are no position', { lat: Number.NaN, lng: Number.POSITIVE_INFINITY }, { lat: null, lng: null }],
    ['booleans', { lat: true, lng: false }, { lat: null, lng: null }],
    ['a severity it does not know', { severity: 'extreme' }, { severity: 'extreme' }],
    ['a timeline entry without its status', { updates: [{ id: 'u1', createdAt: '2024-05-01T08:30:00Z' }] }, { updates: [{ id: 'u1', toStatus: null }] }],
  ])('an incident with %s is read', (_, changes, expected) => {
    expect(readIncident({ ...INCIDENT, ...changes })).toMatchObject({ id: 'inc-1', ...expected });
  });

  it('an incident alone (the detail) cannot be read without its identity', () => {
    unreadable(() => readIncident({ ...INCIDENT, ref: undefined }));
    unreadable(() => readIncident({ ...INCIDENT, id: 7 }));
  });

  it.each<[string, unknown, { id: string | null; ref: string | null }]>([
    ['a full reply', { id: 'i1', ref: 'VLM-1', status: 'received' }, { id: 'i1', ref: 'VLM-1' }],
    ['no body', null, { id: null, ref: null }],
    ['an empty key', { id: '', ref: 7 }, { id: null, ref: null }],
    ['a list', [{ id: 'i1' }], { id: null, ref: null }],
  ])('a created incident with %s still counts as stored, naming what came', (_, reply, expected) => {
    expect(REPLIES.createIncident(reply)).toEqual(expected);
  });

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
    expect(readResponderApplication(application).applicant).toBeNull();
    expect(readResponderApplication({ ...application, applicant: { fullName: 'Amina' } }).applicant).toEqual({ fullName: 'Amina' });
    expect(readResponderApplication({ ...application, applicant: 'Amina' }).applicant).toBeNull();
  });
  it.each<[string, unknown]>([
    ['no record', 'at-1'],
    ['a list', [{ accessToken: 'at-1' }]],
    ['no access token', { refreshToken: 'rt-1' }],
    ['an empty access token', { accessToken: '' }],
    ['an access token that is not text', { accessToken: 7 }],
  ])('a token pair with %s cannot be read; a usable one travels whole', (_, pair) => {
    unreadable(() => readTokenPair(pair));
    const whole = { accessToken: 'at-1', refreshToken: 'rt-1', expiresIn: 900 };
    expect(readTokenPair(whole)).toEqual(whole);
  });

  const NO_MEMBERS: LiveEvent = { title: null, body: null, message: null, incidentId: null, severity: null };
  it.each<[string, unknown, Partial<LiveEvent>]>([
    ['every member', { title: 'T', body: 'B', message: 'M', incidentId: 'inc-1', severity: 'critical', extra: 1 }, { title: 'T', body: 'B', message: 'M', incidentId: 'inc-1', severity: 'critical' }],
    ['no payload', undefined, {}],
    ['a null payload', null, {}],
    ['a text payload', 'hello', {}],
    ['a number payload', 42, {}],
    ['a list payload', ['title', 'body'], {}],
    ['members that are not text', { title: 3, body: 7, message: false, incidentId: 42, severity: ['critical'] }, {}],
    ['null members', { title: null, body: null, message: null }, {}],
    ['empty texts, kept as sent', { title: '', body: '' }, { title: '', body: '' }],
    ['a blank incident key, which names none', { incidentId: '  ' }, {}],
  ])('a live event with %s is read, never refused', (_, payload, members) => {
    expect(readLiveEvent(payload)).toEqual({ ...NO_MEMBERS, ...members });
  });
});
