import { ApiClient, ApiError, type ApiTransport, type UploadOptions } from './transport';
import { checkReplies } from './replies';
import type { AssignmentProgressStatus, IncidentReport, OtpPurpose, ResponderCategory, ReviewDecision } from './records';

export type Filters = Record<string, string | number | boolean>;

// An identifier is one path segment whatever it contains, so it can never reach another endpoint.
const segment = (id: string) => encodeURIComponent(id);

// application/x-www-form-urlencoded, in the map's order; no "?" for an empty map.
function query(filters?: Filters): string {
  const entries = Object.entries(filters ?? {});
  if (entries.length === 0) return '';
  return `?${new URLSearchParams(entries.map(([name, value]) => [name, String(value)])).toString()}`;
}

// JSON.stringify leaves out members whose value is undefined, which is how "not given" is sent.
const json = (body: object) => JSON.stringify(body);

/**
 * The requests of the catalogue over one transport, bound to one access token (null: the calls
 * that need none, such as signing in). The token travels with every request that it can. Their
 * replies are not yet checked.
 */
export function createRequests(client: ApiTransport, token: string | null = null) {
  const get = (path: string) => client.request<unknown>(path, { token });
  const send = (method: string, path: string, body?: object) =>
    client.request<unknown>(path, { method, token, body: body === undefined ? undefined : json(body) });

  return {
    me: () => get('/users/me'),
    updateProfile: (changes: object) => send('PATCH', '/users/me', changes),

    requestOtp: (phone: string, purpose: OtpPurpose) =>
      send('POST', '/auth/otp/request', { phone, purpose }),
    verifyOtp: (phone: string, code: string, purpose: OtpPurpose) =>
      send('POST', '/auth/otp/verify', { phone, code, purpose }),
    requestEmailOtp: (email: string, purpose: OtpPurpose) =>
      send('POST', '/auth/email/otp/request', { email, purpose }),
    verifyEmailOtp: (email: string, code: string, purpose: OtpPurpose) =>
      send('POST', '/auth/email/otp/verify', { email, code, purpose }),

    categories: () => get('/reference/categories'),
    counties: () => get('/reference/counties'),

    createIncident: (report: IncidentReport) =>
      send('POST', '/incidents', {
        category: report.category,
        severity: report.severity,
        title: report.title ? report.title : undefined,
        description: report.description,
        lat: report.lat,
        lng: report.lng,
      }),
    myIncidents: () => get('/incidents/mine'),
    incident: (id: string) => get(`/incidents/${segment(id)}`),
    uploadEvidence: (id: string, file: Blob, kind: string = 'image', transfer?: UploadOptions) => {
      const form = new FormData();
      form.append('file', file);
      form.append('kind', kind);
      return client.upload<unknown>(`/incidents/${segment(id)}/evidence`, form, token, transfer);
    },
    incidentEvidence: (id: string) =>
      get(`/incidents/${segment(id)}/evidence`),

    activeAlerts: () => get('/alerts/active'),
    disasters: () => get('/disasters'),
    disasterDashboard: () => get('/disasters/dashboard'),

    commandDashboard: () => get('/command-center/dashboard'),
    commandIncidents: (filters?: Filters) =>
      get(`/command-center/incidents${query(filters)}`),

    myAssignments: () => get('/assignments/mine'),
    eligibleOrganizations: (incidentId: string) =>
      get(`/incidents/${segment(incidentId)}/eligible-organizations`),
    assignIncident: (incidentId: string, assignment: { organizationId: string }) =>
      send('POST', `/incidents/${segment(incidentId)}/assignments`, {
        organizationId: assignment.organizationId,
      }),
    respondAssignment: (id: string, accept: boolean, reason?: string) =>
      send('POST', `/assignments/${segment(id)}/respond`, { accept, reason }),
    updateAssignmentStatus: (id: string, status: AssignmentProgressStatus) =>
      send('POST', `/assignments/${segment(id)}/status`, { status }),

    organizations: () => get('/orgs'),
    submitResponderApplication: (
      application: { organizationId: string; category: ResponderCategory },
    ) =>
      send('POST', '/responder/applications', {
        organizationId: application.organizationId,
        category: application.category,
      }),
    myResponderApplications: () =>
      get('/responder/applications/mine'),
    listResponderApplications: (filters?: Filters) =>
      get(`/responder/applications${query(filters)}`),
    reviewResponderApplication: (id: string, review: { decision: ReviewDecision }) =>
      send('POST', `/responder/applications/${segment(id)}/review`, { decision: review.decision }),

    notifications: (page: number = 1) =>
      get(`/notifications?page=${page}`),
    markNotificationRead: (id: string) =>
      send('POST', `/notifications/${segment(id)}/read`),
    markAllNotificationsRead: () => send('POST', '/notifications/read-all'),

    devices: () => get('/users/me/devices'),
    revokeDevice: (id: string) => send('DELETE', `/users/me/devices/${segment(id)}`),
    sessions: () => get('/users/me/sessions'),
    revokeSession: (id: string) =>
      send('DELETE', `/users/me/sessions/${segment(id)}`),
  };
}

export type ApiRequests = ReturnType<typeof createRequests>;

/** The catalogue of API operations: each request's reply checked against the shape of its record. */
export function createApi(client: ApiTransport, token: string | null = null) {
  return checkReplies(createRequests(client, token));
}

export type ApiCatalogue = ReturnType<typeof createApi>;

// Passes every reply through, and tells `onRefused` of each 401: the server no longer accepts the token.
function reportingRefusals(client: ApiTransport, onRefused: () => void): ApiTransport {
  const watch = <T>(reply: Promise<T>) =>
    reply.catch((failure: unknown) => {
      if (failure instanceof ApiError && failure.status === 401) onRefused();
      throw failure;
    });
  return {
    request: (path, options) => watch(client.request(path, options)),
    upload: (path, form, token, options) => watch(client.upload(path, form, token, options)),
  };
}

/** The operations of a session: bound to its access token, telling `onRefused` when the server refuses it. */
export function bindApi(token: string, onRefused: () => void, client: ApiTransport = ApiClient): ApiCatalogue {
  return createApi(reportingRefusals(client, onRefused), token);
}

/** The operations for nobody signed in: asking for and verifying a sign-in code. */
export const Api: ApiCatalogue = createApi(ApiClient);
