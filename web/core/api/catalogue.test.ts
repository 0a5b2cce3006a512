// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { bindApi, createApi, type ApiCatalogue } from './catalogue';
import { leftOutOf } from './shapes';
import { createApiClient } from './transport';
import { startRecordingServer, type RecordingServer } from '../../test/recordingServer';

let server: RecordingServer;
let api: ApiCatalogue;
beforeAll(async () => {
  server = await startRecordingServer();
  api = createApi(createApiClient(server.origin), T);
});
afterAll(() => server.close());
beforeEach(() => {
  server.requests.length = 0;
  server.reply({ status: 200, body: '{}' });
});

const T = 'tok';

// operation, call, method, path below /api/v1, exact body text (null: no body)
const catalogue: [string, (a: ApiCatalogue) => Promise<unknown>, string, string, string | null][] = [
  ['me', (a) => a.me(), 'GET', '/users/me', null],
  ['updateProfile', (a) => a.updateProfile({ fullName: 'A B', email: 'a@b.ke' }), 'PATCH', '/users/me', '{"fullName":"A B","email":"a@b.ke"}'],
  ['requestOtp', (a) => a.requestOtp('+254700100001', 'login'), 'POST', '/auth/otp/request', '{"phone":"+254700100001","purpose":"login"}'],
  ['verifyOtp', (a) => a.verifyOtp('+254700100001', '123456', 'login'), 'POST', '/auth/otp/verify', '{"phone":"+254700100001","code":"123456","purpose":"login"}'],
  ['requestEmailOtp', (a) => a.requestEmailOtp('a@b.ke', 'login'), 'POST', '/auth/email/otp/request', '{"email":"a@b.ke","purpose":"login"}'],
  ['verifyEmailOtp', (a) => a.verifyEmailOtp('a@b.ke', '654321', 'login'), 'POST', '/auth/email/otp/verify', '{"email":"a@b.ke","code":"654321","purpose":"login"}'],
  ['categories', (a) => a.categories(), 'GET', '/reference/categories', null],
  ['counties', (a) => a.counties(), 'GET', '/reference/counties', null],
  ['createIncident with title', (a) => a.createIncident({ category: 'fire', severity: 'high', title: 'Kiosk fire', description: 'Smoke', lat: -1.28, lng: 36.8 }), 'POST', '/incidents', '{"category":"fire","severity":"high","title":"Kiosk fire","description":"Smoke","lat":-1.28,"lng":36.8}'],
  ['createIncident empty title left out, empty description kept', (a) => a.createIncident({ category: 'medical', severity: 'moderate', title: '', description: '', lat: 0.5, lng: 35 }), 'POST', '/incidents', '{"category":"medical","severity":"moderate","description":"","lat":0.5,"lng":35}'],
  ['myIncidents', (a) => a.myIncidents(), 'GET', '/incidents/mine', null],
  ['incident', (a) => a.incident('inc-7'), 'GET', '/incidents/inc-7', null],
  ['incidentEvidence', (a) => a.incidentEvidence('inc-7'), 'GET', '/incidents/inc-7/evidence', null],
  ['activeAlerts', (a) => a.activeAlerts(), 'GET', '/alerts/active', null],
  ['disasters', (a) => a.disasters(), 'GET', '/disasters', null],
  ['disasterDashboard', (a) => a.disasterDashboard(), 'GET', '/disasters/dashboard', null],
  ['commandDashboard', (a) => a.commandDashboard(), 'GET', '/command-center/dashboard', null],
  ['commandIncidents without filters', (a) => a.commandIncidents(), 'GET', '/command-center/incidents', null],
  ['commandIncidents with empty filters', (a) => a.commandIncidents({}), 'GET', '/command-center/incidents', null],
  ['commandIncidents status filter', (a) => a.commandIncidents({ status: 'verified' }), 'GET', '/command-center/incidents?status=verified', null],
  ['commandIncidents filters form-encoded in order', (a) => a.commandIncidents({ q: 'fire & smoke', page: 2 }), 'GET', '/command-center/incidents?q=fire+%26+smoke&page=2', null],
  ['myAssignments', (a) => a.myAssignments(), 'GET', '/assignments/mine', null],
  ['eligibleOrganizations', (a) => a.eligibleOrganizations('inc-7'), 'GET', '/incidents/inc-7/eligible-organizations', null],
  ['assignIncident', (a) => a.assignIncident('inc-7', { organizationId: 'org-1' }), 'POST', '/incidents/inc-7/assignments', '{"organizationId":"org-1"}'],
  ['respondAssignment accept without reason', (a) => a.respondAssignment('asg-1', true), 'POST', '/assignments/asg-1/respond', '{"accept":true}'],
  ['respondAssignment decline with reason', (a) => a.respondAssignment('asg-1', false, 'No crew'), 'POST', '/assignments/asg-1/respond', '{"accept":false,"reason":"No crew"}'],
  ['updateAssignmentStatus', (a) => a.updateAssignmentStatus('asg-1', 'en_route'), 'POST', '/assignments/asg-1/status', '{"status":"en_route"}'],
  ['organizations', (a) => a.organizations(), 'GET', '/orgs', null],
  ['submitResponderApplication', (a) => a.submitResponderApplication({ organizationId: 'org-1', category: 'paramedic' }), 'POST', '/responder/applications', '{"organizationId":"org-1","category":"paramedic"}'],
  ['myResponderApplications', (a) => a.myResponderApplications(), 'GET', '/responder/applications/mine', null],
  ['listResponderApplications', (a) => a.listResponderApplications(), 'GET', '/responder/applications', null],
  ['reviewResponderApplication', (a) => a.reviewResponderApplication('app-1', { decision: 'approve' }), 'POST', '/responder/applications/app-1/review', '{"decision":"approve"}'],
  ['notifications default page', (a) => a.notifications(), 'GET', '/notifications?page=1', null],
  ['notifications page 3', (a) => a.notifications(3), 'GET', '/notifications?page=3', null],
  ['markNotificationRead', (a) => a.markNotificationRead('ntf-1'), 'POST', '/notifications/ntf-1/read', null],
  ['markAllNotificationsRead', (a) => a.markAllNotificationsRead(), 'POST', '/notifications/read-all', null],
  ['devices', (a) => a.devices(), 'GET', '/users/me/devices', null],
  ['revokeDevice', (a) => a.revokeDevice('dev-1'), 'DELETE', '/users/me/devices/dev-1', null],
  ['sessions', (a) => a.sessions(), 'GET', '/users/me/sessions', null],
  ['revokeSession', (a) => a.revokeSession('ses-1'), 'DELETE', '/users/me/sessions/ses-1', null],
  // An identifier is always one path segment.
  ['identifier with a slash and query', (a) => a.incident('../users/me?x=1'), 'GET', '/incidents/..%2Fusers%2Fme%3Fx%3D1', null],
  ['identifier with a space', (a) => a.revokeSession('a b#c'), 'DELETE', '/users/me/sessions/a%20b%23c', null],
];

describe('operation catalogue', () => {
  it.each(catalogue)('%s', async (_name, call, method, path, body) => {
    // The request is what counts here; an empty record is no sound reply for most of them.
    await call(api).catch(() => {});
    expect(server.requests).toHaveLength(1);
    const [sent] = server.requests;
    expect(sent.method).toBe(method);
    expect(sent.url).toBe(`/api/v1${path}`);
    expect(sent.body.length === 0 ? null : sent.body.toString('utf8')).toBe(body);
  });

  it('carries the bound token on every operation, and none when bound to no token', async () => {
    const signedOut = createApi(createApiClient(server.origin));
    server.reply({ status: 200, body: '[]' });
    await api.devices();
    await api.categories();
    await signedOut.requestOtp('+254700100001', 'login');
    await signedOut.categories();
    expect(server.requests.map((r) => r.headers.authorization)).toEqual([`Bearer ${T}`, `Bearer ${T}`, undefined, undefined]);
  });

  it('returns the reply as checked records, in the order received', async () => {
    const incident = (id: string) => ({ id, ref: `R-${id}`, categorySlug: 'fire', severity: 'high', status: 'received', lat: '-1.5', lng: 36, createdAt: 't' });
    server.reply({ status: 200, body: JSON.stringify({ items: [incident('b'), incident('a')] }) });
    const incidents = await api.commandIncidents();
    expect(incidents.map(({ id, lat, lng, updates }) => ({ id, lat, lng, updates }))).toEqual([
      { id: 'b', lat: -1.5, lng: 36, updates: [] },
      { id: 'a', lat: -1.5, lng: 36, updates: [] },
    ]);
  });

  it('fails a reply of the wrong shape as unreadable, like a failed request', async () => {
    server.reply({ status: 200, body: '{"items":[{"id":"b","ref":"VLM-1"}]}' });
    await expect(api.myIncidents()).rejects.toThrow('The server sent a reply that could not be read.');
  });

  it('leaves out a record it cannot identify, and counts it', async () => {
    server.reply({ status: 200, body: '[{"id":"b"},{"id":"c","ref":"VLM-2"}]' });
    const incidents = await api.myIncidents();
    expect(incidents.map((incident) => incident.ref)).toEqual(['VLM-2']);
    expect(leftOutOf(incidents)).toBe(1);
  });
});

describe('a session\'s operations', () => {
  it.each<[string, number, number]>([
    ['a 401 is reported as a refusal', 401, 1],
    ['a 403 is not', 403, 0],
    ['a 500 is not', 500, 0],
    ['a success is not', 200, 0],
  ])('%s, and the reply reaches the caller unchanged', async (_name, status, refusals) => {
    let heard = 0;
    const session = bindApi(T, () => (heard += 1), createApiClient(server.origin));
    server.reply({ status, body: status === 200 ? '[]' : '{"error":{"code":"x","message":"No"}}' });
    const outcome = await session.devices().then(
      (reply) => ({ reply }),
      (failure: unknown) => ({ status: (failure as { status: number }).status }),
    );
    expect(outcome).toEqual(status === 200 ? { reply: [] } : { status });
    expect(heard).toBe(refusals);
    expect(server.requests[0].headers.authorization).toBe(`Bearer ${T}`);
  });

});
