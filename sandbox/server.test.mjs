// @vitest-environment node
// Smoke test of the sandbox through the client's own catalogue: every seeded role signs in, and
// every operation is called at least once against the real server.
import { createHash } from 'node:crypto';
import { request as httpRequest } from 'node:http';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { io as connect } from 'socket.io-client';
import { startSandbox } from './server.mjs';
import { OPERATION_COUNT } from './routes.mjs';
import { createRequests as createApi } from '../web/core/api/catalogue';
import { ApiError, createApiClient } from '../web/core/api/transport';

let sandbox;
let api;
// The operations as the holder of one token.
let as;
const tokens = {};

const ACCOUNTS = [
  ['citizen', 'phone', '+254700100001', []],
  ['dispatcher', 'email', 'brian.otieno@velmora.example', ['dispatcher']],
  ['agency-admin', 'phone', '+254700100003', ['agency-admin']],
  ['government-officer', 'email', 'david.kiptoo@interior.example.ke', ['government-officer']],
  ['responder', 'phone', '+254 700 100 005', ['responder']],
  ['super-admin', 'email', 'faith.mutua@velmora.example', ['super-admin']],
];

async function signIn(channel, address) {
  if (channel === 'phone') {
    const { devCode } = await api.requestOtp(address, 'login');
    return (await api.verifyOtp(address, devCode, 'login')).tokens.accessToken;
  }
  const { devCode } = await api.requestEmailOtp(address, 'login');
  return (await api.verifyEmailOtp(address, devCode, 'login')).tokens.accessToken;
}

async function refusal(call) {
  try {
    await call;
  } catch (error) {
    return error;
  }
  throw new Error('the call succeeded');
}

// The page uploads through the engine's XMLHttpRequest, which Node lacks; the same multipart POST
// through fetch.
async function uploadFile(token, incidentId, file) {
  const form = new FormData();
  form.append('file', file);
  form.append('kind', 'image');
  const reply = await fetch(`${sandbox.url}/api/v1/incidents/${incidentId}/evidence`, {
    method: 'POST',
    headers: { authorization: `Bearer ${token}` },
    body: form,
  });
  return { status: reply.status, body: await reply.json() };
}

function liveClient(token) {
  return connect(sandbox.url, { path: '/socket.io/', transports: ['websocket'], auth: { token }, reconnection: false, timeout: 5000 });
}

beforeAll(async () => {
  sandbox = await startSandbox({ port: 0 });
  api = createApi(createApiClient(sandbox.url));
  as = (token) => createApi(createApiClient(sandbox.url), token);
  for (const [key, channel, address] of ACCOUNTS) tokens[key] = await signIn(channel, address);
});
afterAll(() => sandbox.close());

describe('sign-in', () => {
  it.each(ACCOUNTS)('%s signs in by %s code and has the seeded roles', async (key, _channel, _address, roles) => {
    const { user } = await as(tokens[key]).me();
    expect(user.roles).toEqual(roles);
    expect(user.phone).toMatch(/^\+2547/);
    expect(user.email).toContain('@');
  });

  it.each([
    ['a wrong code', () => api.verifyOtp('+254700100001', '000000x', 'login'), 401, 'invalid_code'],
    ['a bad phone number', () => api.requestOtp('call me', 'login'), 400, 'validation_error'],
    ['a bad e-mail address', () => api.requestEmailOtp('nobody', 'login'), 400, 'validation_error'],
    ['an unknown token', () => as('not-a-token').me(), 401, 'invalid_token'],
  ])('refuses %s with the envelope', async (_name, call, status, code) => {
    const error = await refusal(call());
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toMatchObject({ status, code });
    expect(error.message).not.toMatch(/at .*\.mjs/);
  });

  it('a code is good once', async () => {
    const { devCode } = await api.requestOtp('+254700100008', 'login');
    await api.verifyOtp('+254700100008', devCode, 'login');
    expect(await refusal(api.verifyOtp('+254700100008', devCode, 'login'))).toMatchObject({ status: 401 });
  });
});

describe('every operation', () => {
  it('the route table holds all 35 operations', () => {
    expect(OPERATION_COUNT).toBe(35);
  });

  it('citizen: profile, reference data, report with evidence, alerts, applications, notifications, devices, sessions', async () => {
    const t = tokens.citizen;
    await expect(as(t).updateProfile({ fullName: 'Amina W. Wanjiru' })).resolves.toMatchObject({ user: { fullName: 'Amina W. Wanjiru' } });
    const categories = await api.categories();
    expect(categories.map((c) => c.slug)).toContain('fire');
    // Every category carries its name in both languages.
    expect(categories.filter((c) => !(c.labelEn && c.labelSw))).toEqual([]);
    expect(categories.find((c) => c.slug === 'fire')).toMatchObject({ labelEn: 'Fire', labelSw: 'Moto' });
    expect((await as(t).counties()).length).toBeGreaterThan(20);

    const created = await as(t).createIncident({ category: 'fire', severity: 'high', title: '', description: '', lat: -1.2921, lng: 36.8219 });
    expect(created).toMatchObject({ status: 'received', title: null, description: '' });
    expect((await as(t).myIncidents()).map((i) => i.id)).toContain(created.id);
    const bytes = Buffer.from('\x89PNG fake image bytes for the smoke test');
    expect((await uploadFile(t, created.id, new File([bytes], 'scene.png', { type: 'image/png' }))).status).toBe(201);
    const [evidence] = await as(t).incidentEvidence(created.id);
    expect(evidence).toMatchObject({ fileName: 'scene.png', sizeBytes: bytes.length, sha256: createHash('sha256').update(bytes).digest('hex'), kind: 'image' });
    expect((await as(t).incident(created.id)).updates.map((u) => u.toStatus)).toEqual(['received']);

    const alerts = await as(t).activeAlerts();
    expect(new Set(alerts.map((a) => a.severity))).toEqual(new Set(['informational', 'advisory', 'warning', 'critical', 'national_emergency']));
    expect((await as(t).disasters()).length).toBeGreaterThan(0);
    expect(await as(t).disasterDashboard()).toMatchObject({ activeDisasters: expect.any(Number), byType: expect.any(Array) });

    const { items: orgs } = await as(t).organizations();
    await as(t).submitResponderApplication({ organizationId: orgs[0].id, category: 'paramedic' });
    expect((await as(t).myResponderApplications()).some((a) => a.organizationName === orgs[0].name && a.state === 'submitted')).toBe(true);
    expect(await refusal(as(t).submitResponderApplication({ organizationId: orgs[0].id, category: 'paramedic' }))).toMatchObject({ status: 409 });

    const page = await as(t).notifications();
    const unread = page.items.find((n) => n.status !== 'read');
    await as(t).markNotificationRead(unread.id);
    expect((await as(t).notifications()).items.find((n) => n.id === unread.id).status).toBe('read');
    await as(t).markAllNotificationsRead();
    expect((await as(t).notifications()).items.every((n) => n.status === 'read')).toBe(true);

    const [device] = await as(t).devices();
    await as(t).revokeDevice(device.id);
    expect((await as(t).devices()).map((d) => d.id)).not.toContain(device.id);
    const other = (await as(t).sessions()).find((s) => !s.current);
    await as(t).revokeSession(other.id);
    expect((await as(t).sessions()).map((s) => s.id)).not.toContain(other.id);
  });

  it.each(['dispatcher', 'agency-admin', 'government-officer', 'super-admin'])('%s reads the command centre', async (key) => {
    const t = tokens[key];
    expect(await as(t).commandDashboard()).toEqual({
      activeEmergencies: expect.any(Number), unassignedIncidents: expect.any(Number), dispatchesInProgress: expect.any(Number), resolvedToday: expect.any(Number),
    });
    const { items } = await as(t).commandIncidents();
    expect(new Set(items.map((i) => i.status)).size).toBe(12);
    for (const i of items) {
      expect(i.lat).toBeGreaterThanOrEqual(-4.7);
      expect(i.lat).toBeLessThanOrEqual(4.6);
      expect(i.lng).toBeGreaterThanOrEqual(33.9);
      expect(i.lng).toBeLessThanOrEqual(41.9);
    }
    const { items: verified } = await as(t).commandIncidents({ status: 'verified' });
    expect(verified.length).toBeGreaterThan(0);
    expect(verified.every((i) => i.status === 'verified')).toBe(true);
  });

  it('serves notifications in pages of 20, newest first, the dispatcher\'s over more than two pages', async () => {
    const pages = [];
    for (let number = 1; number <= 4; number += 1) pages.push((await as(tokens.dispatcher).notifications(number)).items);
    // Seeded with 42; the journeys before this one may have added some.
    const total = sandbox.state.notifications.filter((n) => n.userId === 'usr-dispatcher').length;
    expect(total).toBeGreaterThanOrEqual(42);
    expect(pages.map((items) => items.length)).toEqual([20, 20, total - 40, 0]);
    const all = pages.flat();
    expect(new Set(all.map((n) => n.id)).size).toBe(all.length);
    expect(all.map((n) => n.createdAt)).toEqual([...all.map((n) => n.createdAt)].sort().reverse());
    // The size is the server's: a page size in the query changes nothing.
    const asked = await fetch(`${sandbox.url}/api/v1/notifications?page=1&pageSize=100`, { headers: { authorization: `Bearer ${tokens.dispatcher}` } });
    expect((await asked.json()).items.map((n) => n.id)).toEqual(pages[0].map((n) => n.id));
  });

  it('dispatcher assigns, responder accepts and reports progress to resolved, all on the timeline', async () => {
    const incident = (await as(tokens.dispatcher).commandIncidents({ status: 'verified' })).items.find((i) => i.categorySlug === 'medical');
    const eligible = await as(tokens.dispatcher).eligibleOrganizations(incident.id);
    const redCross = eligible.find((o) => o.id === 'org-krcs-nbi');
    expect(redCross).toBeDefined();
    await as(tokens.dispatcher).assignIncident(incident.id, { organizationId: redCross.id });
    expect(await refusal(as(tokens.dispatcher).assignIncident(incident.id, { organizationId: redCross.id }))).toMatchObject({ status: 409 });

    const mine = await as(tokens.responder).myAssignments();
    const statuses = new Set(mine.map((a) => a.status));
    for (const s of ['assigned', 'accepted', 'en_route', 'arrived', 'assistance_in_progress', 'resolved']) expect(statuses).toContain(s);
    const assignment = mine.find((a) => a.incident.ref === incident.ref);
    expect(assignment).toMatchObject({ status: 'assigned', organization: { name: redCross.name } });

    await as(tokens.responder).respondAssignment(assignment.id, true);
    for (const status of ['en_route', 'arrived', 'assistance_in_progress', 'resolved']) {
      await as(tokens.responder).updateAssignmentStatus(assignment.id, status);
    }
    expect(await refusal(as(tokens.responder).updateAssignmentStatus(assignment.id, 'en_route'))).toMatchObject({ status: 409 });
    const timeline = (await as(tokens.dispatcher).incident(incident.id)).updates.map((u) => u.toStatus);
    expect(timeline.slice(-6)).toEqual(['assigned', 'accepted', 'en_route', 'arrived', 'assistance_in_progress', 'resolved']);
    expect((await as(tokens.dispatcher).incident(incident.id)).status).toBe('resolved');
  });

  it('a declined assignment puts the incident back to verified', async () => {
    const pending = (await as(tokens.responder).myAssignments()).find((a) => a.status === 'assigned');
    await as(tokens.responder).respondAssignment(pending.id, false, 'No ambulance free');
    expect((await as(tokens.responder).myAssignments()).find((a) => a.id === pending.id).status).toBe('declined');
    expect((await as(tokens.dispatcher).incident(pending.incident.id)).status).toBe('verified');
    const reporterId = sandbox.state.incidents.find((i) => i.id === pending.incident.id).reporterId;
    expect(sandbox.state.notifications.filter((n) => n.userId === reporterId).at(-1))
      .toMatchObject({ title: 'Dispatch being rearranged', body: expect.stringContaining(pending.incident.ref) });
  });

  it('agency admin reviews applications: approve makes a responder, decided ones are final', async () => {
    const { items } = await as(tokens['agency-admin']).listResponderApplications();
    const open = items.filter((a) => ['submitted', 'under_review'].includes(a.state));
    expect(open.length).toBeGreaterThanOrEqual(2);
    expect(open[0].applicant.fullName).toEqual(expect.any(String));
    await as(tokens['agency-admin']).reviewResponderApplication(open[0].id, { decision: 'approve' });
    await as(tokens['super-admin']).reviewResponderApplication(open[1].id, { decision: 'reject' });
    expect(await refusal(as(tokens['agency-admin']).reviewResponderApplication(open[0].id, { decision: 'reject' }))).toMatchObject({ status: 409 });
  });
});

describe('refusals', () => {
  it.each([
    ['citizen', (t) => as(t).commandDashboard(), 403],
    ['citizen', (t) => as(t).commandIncidents(), 403],
    ['citizen', (t) => as(t).assignIncident('inc-0007', { organizationId: 'org-nbi-fire' }), 403],
    ['citizen', (t) => as(t).eligibleOrganizations('inc-0007'), 403],
    ['dispatcher', (t) => as(t).listResponderApplications(), 403],
    ['government-officer', (t) => as(t).reviewResponderApplication('app-0001', { decision: 'approve' }), 403],
    ['citizen', (t) => as(t).incident('inc-9999'), 404],
    ['citizen', (t) => as(t).incident('inc-0001/evidence'), 404],
    ['citizen', (t) => as(t).incident('inc-0003'), 403],
    ['dispatcher', (t) => as(t).assignIncident('inc-0007', { organizationId: 'org-none' }), 404],
    ['citizen', (t) => as(t).markNotificationRead('ntf-none'), 404],
    ['citizen', (t) => as(t).revokeDevice('dev-dispatcher-1'), 404],
    ['citizen', (t) => as(t).createIncident({ category: 'volcano', severity: 'high', description: '', lat: 0, lng: 37 }), 400],
    ['citizen', (t) => as(t).createIncident({ category: 'fire', severity: 'extreme', description: '', lat: 0, lng: 37 }), 400],
    ['responder', (t) => as(t).updateAssignmentStatus('asg-0002', 'flying'), 400],
    ['dispatcher', (t) => as(t).respondAssignment('asg-0002', true), 403],
  ])('%s → %#', async (key, call, status) => {
    const error = await refusal(call(tokens[key]));
    expect(error).toBeInstanceOf(ApiError);
    expect(error.status).toBe(status);
    expect(error.code).not.toBe('http_error');
  });

  it('answers malformed JSON, unknown paths and wrong methods with the envelope', async () => {
    const post = await fetch(`${sandbox.url}/api/v1/incidents`, { method: 'POST', headers: { authorization: `Bearer ${tokens.citizen}` }, body: '{oops' });
    expect(post.status).toBe(400);
    expect(await post.json()).toEqual({ error: { code: 'invalid_json', message: expect.any(String) } });
    const missing = await fetch(`${sandbox.url}/api/v1/nowhere`);
    expect(missing.status).toBe(404);
    expect((await missing.json()).error.code).toBe('not_found');
    const wrong = await fetch(`${sandbox.url}/api/v1/users/me`, { method: 'DELETE', headers: { authorization: `Bearer ${tokens.citizen}` } });
    expect(wrong.status).toBe(405);
  });

  it('answers CORS preflight for the host page origin', async () => {
    const reply = await fetch(`${sandbox.url}/api/v1/users/me`, {
      method: 'OPTIONS',
      headers: { origin: 'velmora://localhost', 'access-control-request-method': 'GET', 'access-control-request-headers': 'authorization, content-type' },
    });
    expect(reply.status).toBe(204);
    expect(reply.headers.get('access-control-allow-origin')).toBe('velmora://localhost');
    expect(reply.headers.get('access-control-allow-headers')).toContain('authorization');
    expect(reply.headers.get('access-control-allow-methods')).toContain('DELETE');
  });
});

describe('live channel', () => {
  it('refuses an unknown token with CONNECT_ERROR', async () => {
    const socket = liveClient('forged');
    const error = await new Promise((resolve) => socket.on('connect_error', resolve));
    socket.close();
    expect(error.message).toMatch(/not valid/);
  });

  it('a change pushes title and body to the users concerned and stores their notification', async () => {
    const token = await signIn('phone', '+254700100001');
    const socket = liveClient(token);
    await new Promise((resolve, reject) => { socket.on('connect', resolve); socket.on('connect_error', reject); });
    const received = new Promise((resolve) => socket.onAny((event, payload) => resolve({ event, payload })));
    const created = await as(token).createIncident({ category: 'medical', severity: 'critical', description: 'Collapsed', lat: -0.1, lng: 34.75 });
    const { event, payload } = await received;
    socket.close();
    expect(event).toBe('incident.created');
    expect(payload).toMatchObject({ title: 'Report received', body: expect.stringContaining(created.ref), incidentId: created.id, severity: 'critical' });
    expect((await as(token).notifications()).items[0]).toMatchObject({ id: payload.notificationId, status: 'unread' });
  });

  it('revoking a session refuses its token and disconnects its live connection from the server', async () => {
    const token = await signIn('email', 'halima.abdi@example.ke');
    const socket = liveClient(token);
    await new Promise((resolve) => socket.on('connect', resolve));
    const reason = new Promise((resolve) => socket.on('disconnect', resolve));
    const current = (await as(token).sessions()).find((s) => s.current);
    await as(token).revokeSession(current.id);
    expect(await reason).toBe('io server disconnect');
    expect(await refusal(as(token).me())).toMatchObject({ status: 401 });
  });

  it('push and dropClients reach the user by id or phone', async () => {
    const socket = liveClient('sandbox-token-government-officer');
    await new Promise((resolve) => socket.on('connect', resolve));
    const received = new Promise((resolve) => socket.on('drill', resolve));
    expect(await sandbox.push('+254700100004', 'drill', { title: 'T', body: 'B' })).toBe(1);
    expect(await received).toEqual({ title: 'T', body: 'B' });
    const reason = new Promise((resolve) => socket.on('disconnect', resolve));
    expect(await sandbox.dropClients('usr-government-officer')).toBe(1);
    expect(await reason).toBe('transport close');
    socket.close();
  });
});

describe('evidence uploads', () => {
  it('takes a 100 MB file whole', async () => {
    const t = tokens.citizen;
    const created = await as(t).createIncident({ category: 'fire', severity: 'high', description: 'Video', lat: -1, lng: 36 });
    const bytes = Buffer.alloc(100 * 1024 * 1024, 7);
    const reply = await uploadFile(t, created.id, new File([bytes], 'scene.mp4', { type: 'video/mp4' }));
    expect(reply.status).toBe(201);
    const [stored] = await as(t).incidentEvidence(created.id);
    expect(stored).toMatchObject({ fileName: 'scene.mp4', sizeBytes: bytes.length, sha256: createHash('sha256').update(bytes).digest('hex') });
    // A busy machine may take a while to move 100 MB; the bound is only against a hang.
  }, 60_000);

  it('stores nothing of an upload cut off before its end, and keeps answering', async () => {
    const t = tokens.citizen;
    const created = await as(t).createIncident({ category: 'fire', severity: 'high', description: 'Cut', lat: -1, lng: 36 });
    const boundary = 'velmora-cut-upload';
    const head = `--${boundary}\r\ncontent-disposition: form-data; name="file"; filename="cut.bin"\r\ncontent-type: application/octet-stream\r\n\r\n`;
    const evidenceBefore = sandbox.state.evidence.length;
    const url = new URL(`${sandbox.url}/api/v1/incidents/${created.id}/evidence`);
    const cut = new Promise((resolve) => {
      const req = httpRequest(url, {
        method: 'POST',
        headers: {
          authorization: `Bearer ${t}`,
          'content-type': `multipart/form-data; boundary=${boundary}`,
          'content-length': String(10 * 1024 * 1024),
        },
      });
      req.on('error', () => resolve());
      req.write(head);
      req.write(Buffer.alloc(1024 * 1024, 1), () => setTimeout(() => req.destroy(), 50));
      req.on('close', resolve);
    });
    await cut;
    await new Promise((done) => setTimeout(done, 100));
    expect(sandbox.state.evidence.length).toBe(evidenceBefore);
    expect(await as(t).incidentEvidence(created.id)).toEqual([]);
  });
});

describe('options', () => {
  it('seeds extra incidents inside Kenya for load measurements', async () => {
    const big = await startSandbox({ port: 0, extraIncidents: 5000 });
    try {
      const bigApi = createApi(createApiClient(big.url), 'sandbox-token-dispatcher');
      const { items } = await bigApi.commandIncidents();
      expect(items.length).toBe(5038);
      expect(items.every((i) => i.lat >= -4.7 && i.lat <= 4.6 && i.lng >= 33.9 && i.lng <= 41.9)).toBe(true);
    } finally {
      await big.close();
    }
  });

  it('pause cuts requests and live connections; resume answers on the same port with the same state', async () => {
    const paused = await startSandbox({ port: 0 });
    const pausedApi = createApi(createApiClient(paused.url), 'sandbox-token-citizen');
    try {
      const created = await pausedApi.createIncident({ category: 'medical', severity: 'high', description: 'Kept', lat: -1, lng: 36 });
      const socket = connect(paused.url, { transports: ['websocket'], auth: { token: 'sandbox-token-citizen' }, reconnectionDelay: 50, reconnectionDelayMax: 50 });
      await new Promise((resolve) => socket.once('connect', resolve));
      const reason = new Promise((resolve) => socket.once('disconnect', resolve));
      await paused.pause();
      expect(await reason).toBe('transport close');
      await expect(pausedApi.myIncidents()).rejects.toThrow(TypeError);
      const reconnected = new Promise((resolve) => socket.once('connect', resolve));
      await paused.resume();
      await reconnected;
      socket.close();
      expect((await pausedApi.incident(created.id)).ref).toBe(created.ref);
    } finally {
      await paused.close();
    }
  });

  it('test controls answer only when enabled', async () => {
    const reply = await fetch(`${sandbox.url}/__sandbox/push`, { method: 'POST', body: '{}' });
    expect(reply.status).toBe(404);
    const controlled = await startSandbox({ port: 0, testControls: true });
    try {
      const socket = connect(controlled.url, { transports: ['websocket'], auth: { token: 'sandbox-token-citizen' }, reconnection: false });
      await new Promise((resolve) => socket.on('connect', resolve));
      const received = new Promise((resolve) => socket.on('incident.updated', resolve));
      const push = await fetch(`${controlled.url}/__sandbox/push`, {
        method: 'POST',
        body: JSON.stringify({ user: 'amina.wanjiru@example.ke', event: 'incident.updated', payload: { title: 'Hi', body: 'There' } }),
      });
      expect(await push.json()).toEqual({ delivered: 1 });
      expect(await received).toEqual({ title: 'Hi', body: 'There' });
      expect(await (await fetch(`${controlled.url}/__sandbox/clients?user=usr-citizen`)).json()).toEqual({ connected: 1 });
      const drop = await fetch(`${controlled.url}/__sandbox/drop`, { method: 'POST', body: '{}' });
      expect(await drop.json()).toEqual({ dropped: 1 });
      socket.close();
    } finally {
      await controlled.close();
    }
  });
});
