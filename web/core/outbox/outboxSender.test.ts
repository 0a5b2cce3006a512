// @vitest-environment jsdom
// The outbox's sending rules against a real HTTP server on loopback, through the real catalogue.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { createApi, type ApiCatalogue } from '../api/catalogue';
import { createApiClient } from '../api/transport';
import { createOutboxSender, type OutboxSender, type OutboxSenderOptions } from './outboxSender';
import { retryDelay } from '../shared/retrySchedule';
import { OutboxStore } from './outboxStore';
import type { IncidentReport } from '../api/records';
import { startRecordingServer, type RecordingServer, type ScriptedReply } from '../../test/recordingServer';

const ACCOUNT = 'user-amina';
const REPORT: IncidentReport = { category: 'fire', severity: 'high', title: 'Fire at the market', description: 'Smoke', lat: -1.2864, lng: 36.8172 };

let server: RecordingServer;
let api: ApiCatalogue;
let sender: OutboxSender | undefined;

beforeAll(async () => {
  server = await startRecordingServer();
  api = createApi(createApiClient(server.origin), 'tok');
});
afterAll(() => server.close());
beforeEach(() => {
  server.requests.length = 0;
});
// A send still on its way when a test ends must not land among the next test's requests.
afterEach(async () => {
  sender?.dispose();
  await until(() => !sender?.inFlight(), 'the last send to settle');
});

async function until(check: () => boolean, what: string, timeoutMs = 3000) {
  const deadline = Date.now() + timeoutMs;
  while (!check()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((done) => setTimeout(done, 10));
  }
}
const pause = (ms: number) => new Promise((done) => setTimeout(done, ms));

function start(overrides: Partial<OutboxSenderOptions> = {}) {
  const seen = { sent: [] as (string | null)[], refused: [] as string[], signIn: 0, delays: [] as number[] };
  sender = createOutboxSender({
    session: () => ({ account: ACCOUNT, createIncident: (report) => api.createIncident(report) }),
    onSent: (_entry, incident) => seen.sent.push(incident?.ref ?? null),
    onRefused: (_entry, message) => seen.refused.push(message),
    onSignInNeeded: () => (seen.signIn += 1),
    onChange: () => {},
    delay: (failures) => {
      seen.delays.push(failures);
      return 20;
    },
    ...overrides,
  });
  return seen;
}

describe('retry delays', () => {
  it.each([
    [0, 2_000],
    [1, 4_000],
    [4, 32_000],
    [5, 60_000],
    [12, 60_000],
  ])('after %i failures the next try waits %i ms', (failures, ms) => {
    expect(retryDelay(failures)).toBe(ms);
  });
});

describe('one waiting report', () => {
  it.each<[string, ScriptedReply, { stays: boolean; sent: (string | null)[]; refused: string[]; signIn: number }]>([
    ['created', { status: 201, body: '{"id":"i1","ref":"VLM-26-0101"}' }, { stays: false, sent: ['VLM-26-0101'], refused: [], signIn: 0 }],
    ['accepted with an unreadable reply', { status: 200, body: 'OK', contentType: 'text/plain' }, { stays: false, sent: [null], refused: [], signIn: 0 }],
    ['refused', { status: 422, body: '{"error":{"code":"validation_error","message":"lat is out of range."}}' }, { stays: false, sent: [], refused: ['lat is out of range.'], signIn: 0 }],
    ['forbidden', { status: 403 }, { stays: false, sent: [], refused: ['Request failed (403)'], signIn: 0 }],
    ['session ended', { status: 401 }, { stays: true, sent: [], refused: [], signIn: 1 }],
  ])('%s', async (_name, reply, expected) => {
    server.reply(reply);
    const entry = await OutboxStore.add(ACCOUNT, REPORT, false, 0);
    const seen = start();
    sender!.sendNow();
    await until(() => seen.sent.length + seen.refused.length + seen.signIn > 0, 'an outcome');
    await pause(100);
    expect({ stays: OutboxStore.has(entry.id), sent: seen.sent, refused: seen.refused, signIn: seen.signIn }).toEqual(expected);
    // Sent once: no retry after a success, a refusal or a 401.
    expect(server.requests).toHaveLength(1);
    expect(server.requests[0]).toMatchObject({ method: 'POST', url: '/api/v1/incidents' });
    expect(server.requests[0].headers.authorization).toBe('Bearer tok');
    expect(JSON.parse(server.requests[0].body.toString())).toEqual(REPORT);
  });

  it.each<[string, ScriptedReply]>([
    ['time-out', { status: 408 }],
    ['rate limit', { status: 429 }],
    ['server fault', { status: 503, body: '{"error":{"code":"down","message":"Down"}}' }],
    ["a proxy's failure page", { status: 502, body: '<html>Bad gateway</html>', contentType: 'text/html' }],
  ])('%s: waits and is tried again with growing delays until accepted', async (_name, reply) => {
    server.reply(reply);
    const entry = await OutboxStore.add(ACCOUNT, REPORT, false, 0);
    const seen = start();
    sender!.sendNow();
    await until(() => server.requests.length >= 3, 'three attempts');
    expect(OutboxStore.has(entry.id)).toBe(true);
    expect(seen.delays.slice(0, 2)).toEqual([0, 1]);
    server.reply({ status: 201, body: '{"id":"i2","ref":"VLM-26-0102"}' });
    await until(() => seen.sent.length === 1, 'the send');
    expect(OutboxStore.has(entry.id)).toBe(false);
    const attempts = server.requests.length;
    await pause(100);
    expect(server.requests).toHaveLength(attempts);
  });

  it('waits while the server cannot be reached at all, and goes when it can', async () => {
    const gone = await startRecordingServer();
    await gone.close();
    let target = createApi(createApiClient(gone.origin), 'tok');
    const entry = await OutboxStore.add(ACCOUNT, REPORT, true, 0);
    const seen = start({ session: () => ({ account: ACCOUNT, createIncident: (report) => target.createIncident(report) }) });
    sender!.sendNow();
    await until(() => seen.delays.length >= 2, 'two failed rounds');
    expect(OutboxStore.has(entry.id)).toBe(true);
    server.reply({ status: 201, body: '{"id":"i3","ref":"VLM-26-0103"}' });
    target = api;
    await until(() => seen.sent.length === 1, 'the send');
    expect(server.requests).toHaveLength(1);
    expect(OutboxStore.has(entry.id)).toBe(false);
  });
});

const titleOf = (request: { body: Buffer }) => JSON.parse(request.body.toString()).title as string;

describe('sending rules', () => {
  it('a report that keeps failing delays only itself; an SOS behind it goes first, one report in flight at a time', async () => {
    let inFlight = 0;
    let most = 0;
    server.reply((request) => {
      inFlight += 1;
      most = Math.max(most, inFlight);
      setTimeout(() => (inFlight -= 1), 30);
      return titleOf(request) === 'Stuck' ? { status: 503, holdMs: 30 } : { status: 201, body: '{"id":"i7","ref":"VLM-26-0107"}', holdMs: 30 };
    });
    await OutboxStore.add(ACCOUNT, { ...REPORT, title: 'Stuck' }, false, 0);
    await OutboxStore.add(ACCOUNT, { ...REPORT, title: 'Behind' }, false, 0);
    await OutboxStore.add(ACCOUNT, { ...REPORT, title: 'SOS emergency', severity: 'critical' }, true, 0);
    const seen = start();
    sender!.sendNow();
    await until(() => seen.sent.length === 2, 'the SOS and the report behind the stuck one', 2000);
    expect(server.requests.slice(0, 3).map(titleOf)).toEqual(['SOS emergency', 'Stuck', 'Behind']);
    // The stuck one goes on alone, on its own schedule.
    await until(() => server.requests.filter((request) => titleOf(request) === 'Stuck').length >= 3, 'more tries of the stuck one');
    expect(OutboxStore.entries(ACCOUNT).map((entry) => entry.report.title)).toEqual(['Stuck']);
    expect(most).toBe(1);
  });

  it('an SOS kept while reports fail goes ahead of every due report', async () => {
    server.reply((request) => (titleOf(request) === 'SOS emergency' ? { status: 201, body: '{"id":"i8","ref":"VLM-26-0108"}' } : { status: 503 }));
    for (const title of ['One', 'Two', 'Three']) await OutboxStore.add(ACCOUNT, { ...REPORT, title }, false, 0);
    // Long enough that the failed ones are not due again before the SOS arrives.
    const seen = start({ delay: () => 10_000 });
    sender!.sendNow();
    await until(() => server.requests.length >= 3, 'a round of failures');
    await OutboxStore.add(ACCOUNT, { ...REPORT, title: 'SOS emergency', severity: 'critical' }, true, 0);
    sender!.sendNow();
    await until(() => seen.sent.length === 1, 'the SOS');
    expect(titleOf(server.requests[3])).toBe('SOS emergency');
  });

  it('sends each report once even when asked again and again while one is in flight', async () => {
    server.reply({ status: 201, body: '{"id":"i4","ref":"VLM-26-0104"}', holdMs: 150 });
    await OutboxStore.add(ACCOUNT, { ...REPORT, title: 'First' }, false, 0);
    await OutboxStore.add(ACCOUNT, { ...REPORT, title: 'Second' }, false, 0);
    const seen = start();
    for (let i = 0; i < 5; i += 1) sender!.sendNow();
    await pause(50);
    sender!.sendNow();
    await until(() => seen.sent.length === 2, 'both sends');
    await pause(200);
    expect(server.requests.map((request) => JSON.parse(request.body.toString()).title)).toEqual(['First', 'Second']);
    expect(OutboxStore.entries(ACCOUNT)).toEqual([]);
  });

  it("never sends another account's report, which keeps waiting for its own", async () => {
    server.reply({ status: 201, body: '{"id":"i5","ref":"VLM-26-0105"}' });
    const theirs = await OutboxStore.add('user-brian', { ...REPORT, title: 'Theirs' }, false, 0);
    await OutboxStore.add(ACCOUNT, { ...REPORT, title: 'Mine' }, false, 0);
    const seen = start();
    sender!.sendNow();
    await until(() => seen.sent.length === 1, 'the send');
    await pause(100);
    expect(server.requests.map((request) => JSON.parse(request.body.toString()).title)).toEqual(['Mine']);
    expect(OutboxStore.has(theirs.id)).toBe(true);
  });

  it('a report kept after a failure is first tried when it is due; nothing is sent without a session', async () => {
    server.reply({ status: 201, body: '{"id":"i6","ref":"VLM-26-0106"}' });
    await OutboxStore.add(ACCOUNT, REPORT, false, Date.now() + 300);
    let signedIn = false;
    const seen = start({ session: () => (signedIn ? { account: ACCOUNT, createIncident: (report) => api.createIncident(report) } : null) });
    sender!.wake();
    await pause(400);
    expect(server.requests).toEqual([]);
    signedIn = true;
    sender!.wake();
    await pause(100);
    expect(seen.sent).toEqual(['VLM-26-0106']);

    await OutboxStore.add(ACCOUNT, REPORT, false, Date.now() + 300);
    sender!.wake();
    await pause(150);
    expect(server.requests).toHaveLength(1);
    await until(() => seen.sent.length === 2, 'the send when due');
  });

  it('after a 401 nothing is tried until the next sign-in, whatever wakes it', async () => {
    server.reply({ status: 401 });
    await OutboxStore.add(ACCOUNT, REPORT, false, 0);
    const seen = start();
    sender!.sendNow();
    await until(() => seen.signIn === 1, 'the refused session');
    sender!.wake();
    await pause(100);
    expect(server.requests).toHaveLength(1);
    server.reply({ status: 201, body: '{"id":"i9","ref":"VLM-26-0109"}' });
    sender!.sendNow();
    await until(() => seen.sent.length === 1, 'the send after sign-in');
  });
});
