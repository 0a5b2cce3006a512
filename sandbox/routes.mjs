// The operation table: method + path pattern → handler. Path segments are matched raw and then
// percent-decoded one by one, so an encoded "/" inside an identifier stays inside that identifier.
import { badRequest } from './http.mjs';

const PUBLIC = { auth: 'none' };
const OPTIONAL = { auth: 'optional' };

/** @type {Array<[string, string, object, (ctx: object) => unknown]>} */
const TABLE = [
  ['GET', '/users/me', {}, ({ state, user }) => state.me(user)],
  ['PATCH', '/users/me', {}, ({ state, user, json }) => state.updateProfile(user, json())],
  ['POST', '/auth/otp/request', PUBLIC, ({ state, json }) => state.requestCode('phone', json().phone)],
  ['POST', '/auth/otp/verify', PUBLIC, ({ state, json, userAgent }) => {
    const body = json();
    return state.verifyCode('phone', body.phone, body.code, userAgent);
  }],
  ['POST', '/auth/email/otp/request', PUBLIC, ({ state, json }) => state.requestCode('email', json().email)],
  ['POST', '/auth/email/otp/verify', PUBLIC, ({ state, json, userAgent }) => {
    const body = json();
    return state.verifyCode('email', body.email, body.code, userAgent);
  }],
  ['GET', '/reference/categories', OPTIONAL, ({ state }) => state.categories],
  ['GET', '/reference/counties', OPTIONAL, ({ state }) => state.counties],
  ['POST', '/incidents', { created: true }, ({ state, user, json }) => state.createIncident(user, json())],
  ['GET', '/incidents/mine', {}, ({ state, user }) => state.myIncidents(user)],
  ['GET', '/incidents/:id', {}, ({ state, user, params }) => state.incident(user, params.id)],
  ['POST', '/incidents/:id/evidence', { created: true, multipart: true }, ({ state, user, params, form }) =>
    state.addEvidence(user, params.id, form)],
  ['GET', '/incidents/:id/evidence', {}, ({ state, user, params }) => state.incidentEvidence(user, params.id)],
  ['GET', '/alerts/active', {}, ({ state }) => state.activeAlerts()],
  ['GET', '/disasters', {}, ({ state }) => state.disasterList()],
  ['GET', '/disasters/dashboard', {}, ({ state }) => state.disasterDashboard()],
  ['GET', '/command-center/dashboard', {}, ({ state, user }) => state.commandDashboard(user)],
  ['GET', '/command-center/incidents', {}, ({ state, user, query }) => state.commandIncidents(user, query)],
  ['GET', '/assignments/mine', {}, ({ state, user }) => state.myAssignments(user)],
  ['GET', '/incidents/:id/eligible-organizations', {}, ({ state, user, params }) => state.eligibleOrganizations(user, params.id)],
  ['POST', '/incidents/:id/assignments', { created: true }, ({ state, user, params, json }) =>
    state.assignIncident(user, params.id, json())],
  ['POST', '/assignments/:id/respond', {}, ({ state, user, params, json }) => state.respondAssignment(user, params.id, json())],
  ['POST', '/assignments/:id/status', {}, ({ state, user, params, json }) => state.updateAssignmentStatus(user, params.id, json())],
  ['GET', '/orgs', {}, ({ state }) => state.organizationsPage()],
  ['POST', '/responder/applications', { created: true }, ({ state, user, json }) => state.submitApplication(user, json())],
  ['GET', '/responder/applications/mine', {}, ({ state, user }) => state.myApplications(user)],
  ['GET', '/responder/applications', {}, ({ state, user, query }) => state.listApplications(user, query)],
  ['POST', '/responder/applications/:id/review', {}, ({ state, user, params, json }) =>
    state.reviewApplication(user, params.id, json())],
  ['GET', '/notifications', {}, ({ state, user, query }) => state.notificationsPage(user, query)],
  ['POST', '/notifications/read-all', {}, ({ state, user }) => state.markAllRead(user)],
  ['POST', '/notifications/:id/read', {}, ({ state, user, params }) => state.markRead(user, params.id)],
  ['GET', '/users/me/devices', {}, ({ state, user }) => state.devicesOf(user)],
  ['DELETE', '/users/me/devices/:id', {}, ({ state, user, params }) => state.revokeDevice(user, params.id)],
  ['GET', '/users/me/sessions', {}, ({ state, user, session }) => state.sessionsOf(user, session)],
  ['DELETE', '/users/me/sessions/:id', {}, ({ state, user, params }) => state.revokeSession(user, params.id)],
];

export const OPERATION_COUNT = TABLE.length;

const ROUTES = TABLE.map(([method, pattern, flags, handle]) => ({
  method,
  segments: pattern.split('/').slice(1),
  auth: flags.auth ?? 'required',
  created: Boolean(flags.created),
  multipart: Boolean(flags.multipart),
  handle,
}));

function decodeSegment(raw) {
  try {
    return decodeURIComponent(raw);
  } catch {
    throw badRequest('The path is not valid.', 'invalid_path');
  }
}

function matchSegments(route, rawSegments) {
  if (route.segments.length !== rawSegments.length) return null;
  const params = {};
  for (let i = 0; i < rawSegments.length; i += 1) {
    const expected = route.segments[i];
    if (expected.startsWith(':')) {
      const value = decodeSegment(rawSegments[i]);
      if (value === '') return null;
      params[expected.slice(1)] = value;
    } else if (expected !== rawSegments[i]) {
      return null;
    }
  }
  return params;
}

/**
 * Finds the route for a path below /api/v1. Fixed segments win over parameters, so "/incidents/mine"
 * is never read as an incident called "mine".
 * @returns {{route: object, params: object} | {allowed: string[]} | null}
 */
export function findRoute(method, path) {
  const rawSegments = path.split('/').slice(1);
  const candidates = [];
  for (const route of ROUTES) {
    const params = matchSegments(route, rawSegments);
    if (params) candidates.push({ route, params, fixed: route.segments.filter((s) => !s.startsWith(':')).length });
  }
  if (candidates.length === 0) return null;
  const forMethod = candidates.filter((c) => c.route.method === method).sort((a, b) => b.fixed - a.fixed);
  if (forMethod.length === 0) return { allowed: [...new Set(candidates.map((c) => c.route.method))] };
  return forMethod[0];
}
