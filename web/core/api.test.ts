// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { createApi, type ApiCatalogue } from './api';
import { createApiClient } from './apiClient';
import { startRecordingServer, type RecordingServer } from './testing/recordingServer';

let server: RecordingServer;
let api: ApiCatalogue;

beforeAll(async () => {
  server = await startRecordingServer();
  api = createApi(createApiClient(server.origin));
});
afterAll(() => server.close());
beforeEach(() => {
  server.requests.length = 0;
  server.reply({ status: 200, body: '{}' });
});

const T = 'tok';

// operation, call, method, path below /api/v1, exact body text (null: no body)
const catalogue: [string, (a: ApiCatalogue) => Promise<unknown>, string, string, string | null][] = [
  ['me', (a) => a.me(T), 'GET', '/users/me', null],
  ['updateProfile', (a) => a.updateProfile(T, { fullName: 'A B', email: 'a@b.ke' }), 'PATCH', '/users/me', '{"fullName":"A B","email":"a@b.ke"}'],
  ['requestOtp', (a) => a.requestOtp('+254700100001', 'login'), 'POST', '/auth/otp/request', '{"phone":"+254700100001","purpose":"login"}'],
  ['verifyOtp', (a) => a.verifyOtp('+254700100001', '123456', 'login'), 'POST', '/auth/otp/verify', '{"phone":"+254700100001","code":"123456","purpose":"login"}'],
  ['requestEmailOtp', (a) => a.requestEmailOtp('a@b.ke', 'login'), 'POST', '/auth/email/otp/request', '{"email":"a@b.ke","purpose":"login"}'],
  ['verifyEmailOtp', (a) => a.verifyEmailOtp('a@b.ke', '654321', 'login'), 'POST', '/auth/email/otp/verify', '{"email":"a@b.ke","code":"654321","purpose":"login"}'],
  ['categories', (a) => a.categories(T), 'GET', '/reference/categories', null],
  ['counties', (a) => a.counties(T), 'GET', '/reference/counties', null],
  ['createIncident with title', (a) => a.createIncident(T, { category: 'fire', severity: 'high', title: 'Kiosk fire', description: 'Smoke', lat: -1.28, lng: 36.8 }), 'POST', '/incidents', '{"category":"fire","severity":"high","title":"Kiosk fire","description":"Smoke","lat":-1.28,"lng":36.8}'],
  ['createIncident empty title left out, empty description kept', (a) => a.createIncident(T, { category: 'medical', severity: 'moderate', title: '', description: '', lat: 0.5, lng: 35 }), 'POST', '/incidents', '{"category":"medical","severity":"moderate","description":"","lat":0.5,"lng":35}'],
  ['myIncidents', (a) => a.myIncidents(T), 'GET', '/incidents/mine', null],
  ['incident', (a) => a.incident(T, 'inc-7'), 'GET', '/incidents/inc-7', null],
  ['incidentEvidence', (a) => a.incidentEvidence(T, 'inc-7'), 'GET', '/incidents/inc-7/evidence', null],
  ['activeAlerts', (a) => a.activeAlerts(T), 'GET', '/alerts/active', null],
  ['disasters', (a) => a.disasters(T), 'GET', '/disasters', null],
  ['disasterDashboard', (a) => a.disasterDashboard(T), 'GET', '/disasters/dashboard', null],
  ['commandDashboard', (a) => a.commandDashboard(T), 'GET', '/command-center/dashboard', null],
  ['commandIncidents without filters', (a) => a.commandIncidents(T), 'GET', '/command-center/incidents', null],
  ['commandIncidents with empty filters', (a) => a.commandIncidents(T, {}), 'GET', '/command-center/incidents', null],
  ['commandIncidents status filter', (a) => a.commandIncidents(T, { status: 'verified' }), 'GET', '/command-center/incidents?status=verified', null],
  ['commandIncidents filters form-encoded in order', (a) => a.commandIncidents(T, { q: 'fire & smoke', page: 2 }), 'GET', '/command-center/incidents?q=fire+%26+smoke&page=2', null],
  ['myAssignments', (a) => a.myAssignments(T), 'GET', '/assignments/mine', null],
  ['eligibleOrganizations', (a) => a.eligibleOrganizations(T, 'inc-7'), 'GET', '/incidents/inc-7/eligible-organizations', null],
  ['assignIncident', (a) => a.assignIncident(T, 'inc-7', { organizationId: 'org-1' }), 'POST', '/incidents/inc-7/assignments', '{"organizationId":"org-1"}'],
  ['respondAssignment accept without reason', (a) => a.respondAssignment(T, 'asg-1', true), 'POST', '/assignments/asg-1/respond', '{"accept":true}'],
  ['respondAssignment decline with reason', (a) => a.respondAssignment(T, 'asg-1', false, 'No crew'), 'POST', '/assignments/asg-1/respond', '{"accept":false,"reason":"No crew"}'],
  ['updateAssignmentStatus', (a) => a.updateAssignmentStatus(T, 'asg-1', 'en_route'), 'POST', '/assignments/asg-1/status', '{"status":"en_route"}'],
  ['organizations', (a) => a.organizations(T), 'GET', '/orgs', null],
  ['submitResponderApplication', (a) => a.submitResponderApplication(T, { organizationId: 'org-1', category: 'paramedic' }), 'POST', '/responder/applications', '{"organizationId":"org-1","category":"paramedic"}'],
  ['myResponderApplications', (a) => a.myResponderApplications(T), 'GET', '/responder/applications/mine', null],
  ['listResponderApplications', (a) => a.listResponderApplications(T), 'GET', '/responder/applications', null],
  ['reviewResponderApplication', (a) => a.reviewResponderApplication(T, 'app-1', { decision: 'approve' }), 'POST', '/responder/applications/app-1/review', '{"decision":"approve"}'],
  ['notifications default page', (a) => a.notifications(T), 'GET', '/notifications?page=1', null],
  ['notifications page 3', (a) => a.notifications(T, 3), 'GET', '/notifications?page=3', null],
  ['markNotificationRead', (a) => a.markNotificationRead(T, 'ntf-1'), 'POST', '/notifications/ntf-1/read', null],
  ['markAllNotificationsRead', (a) => a.markAllNotificationsRead(T), 'POST', '/notifications/read-all', null],
  ['devices', (a) => a.devices(T), 'GET', '/users/me/devices', null],
  ['revokeDevice', (a) => a.revokeDevice(T, 'dev-1'), 'DELETE', '/users/me/devices/dev-1', null],
  ['sessions', (a) => a.sessions(T), 'GET', '/users/me/sessions', null],
  ['revokeSession', (a) => a.revokeSession(T, 'ses-1'), 'DELETE', '/users/me/sessions/ses-1', null],
  // An identifier is always one path segment.
  ['identifier with a slash and query', (a) => a.incident(T, '../users/me?x=1'), 'GET', '/incidents/..%2Fusers%2Fme%3Fx%3D1', null],
  ['identifier with a space', (a) => a.revokeSession(T, 'a b#c'), 'DELETE', '/users/me/sessions/a%20b%23c', null],
];

describe('operation catalogue', () => {
  it.each(catalogue)('%s', async (_name, call, method, path, body) => {
    await call(api);
    expect(server.requests).toHaveLength(1);
    const [sent] = server.requests;
    expect(sent.method).toBe(method);
    expect(sent.url).toBe(`/api/v1${path}`);
    expect(sent.body.length === 0 ? null : sent.body.toString('utf8')).toBe(body);
  });

  it('carries the token on authenticated operations and none on the code operations', async () => {
    await api.devices(T);
    await api.requestOtp('+254700100001', 'login');
    await api.categories();
    await api.counties(null);
    expect(server.requests.map((r) => r.headers.authorization)).toEqual([`Bearer ${T}`, undefined, undefined, undefined]);
  });

  it('returns the parsed reply unchanged', async () => {
    server.reply({ status: 200, body: '[{"id":"b"},{"id":"a"}]' });
    await expect(api.myIncidents(T)).resolves.toEqual([{ id: 'b' }, { id: 'a' }]);
  });
});
