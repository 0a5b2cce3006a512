import { ApiClient, type ApiTransport, type UploadOptions } from './apiClient';
import type {
  Alert,
  Assignment,
  AssignmentProgressStatus,
  Category,
  CommandDashboard,
  County,
  DeviceRecord,
  DisasterDashboard,
  DisasterEvent,
  EvidenceItem,
  Incident,
  IncidentReport,
  ItemsPage,
  LoginResult,
  NotificationItem,
  Organization,
  OtpChallenge,
  OtpPurpose,
  Profile,
  ResponderApplication,
  ResponderCategory,
  ReviewDecision,
  SessionRecord,
} from './records';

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

/** The catalogue of API operations over one transport. */
export function createApi(client: ApiTransport) {
  const get = <T>(path: string, token?: string | null) => client.request<T>(path, { token });
  const send = <T>(method: string, path: string, token: string | null, body?: object) =>
    client.request<T>(path, { method, token, body: body === undefined ? undefined : json(body) });

  return {
    me: (token: string) => get<Profile>('/users/me', token),
    updateProfile: (token: string, changes: object) => send<unknown>('PATCH', '/users/me', token, changes),

    requestOtp: (phone: string, purpose: OtpPurpose) =>
      send<OtpChallenge>('POST', '/auth/otp/request', null, { phone, purpose }),
    verifyOtp: (phone: string, code: string, purpose: OtpPurpose) =>
      send<LoginResult>('POST', '/auth/otp/verify', null, { phone, code, purpose }),
    requestEmailOtp: (email: string, purpose: OtpPurpose) =>
      send<OtpChallenge>('POST', '/auth/email/otp/request', null, { email, purpose }),
    verifyEmailOtp: (email: string, code: string, purpose: OtpPurpose) =>
      send<LoginResult>('POST', '/auth/email/otp/verify', null, { email, code, purpose }),

    categories: (token?: string | null) => get<Category[]>('/reference/categories', token),
    counties: (token?: string | null) => get<County[]>('/reference/counties', token),

    createIncident: (token: string, report: IncidentReport) =>
      send<Incident>('POST', '/incidents', token, {
        category: report.category,
        severity: report.severity,
        title: report.title ? report.title : undefined,
        description: report.description,
        lat: report.lat,
        lng: report.lng,
      }),
    myIncidents: (token: string) => get<Incident[]>('/incidents/mine', token),
    incident: (token: string, id: string) => get<Incident>(`/incidents/${segment(id)}`, token),
    uploadEvidence: (token: string, id: string, file: Blob, kind: string = 'image', transfer?: UploadOptions) => {
      const form = new FormData();
      form.append('file', file);
      form.append('kind', kind);
      return client.upload<unknown>(`/incidents/${segment(id)}/evidence`, form, token, transfer);
    },
    incidentEvidence: (token: string, id: string) =>
      get<EvidenceItem[]>(`/incidents/${segment(id)}/evidence`, token),

    activeAlerts: (token: string) => get<Alert[]>('/alerts/active', token),
    disasters: (token: string) => get<DisasterEvent[]>('/disasters', token),
    disasterDashboard: (token: string) => get<DisasterDashboard>('/disasters/dashboard', token),

    commandDashboard: (token: string) => get<CommandDashboard>('/command-center/dashboard', token),
    commandIncidents: (token: string, filters?: Filters) =>
      get<ItemsPage<Incident>>(`/command-center/incidents${query(filters)}`, token),

    myAssignments: (token: string) => get<Assignment[]>('/assignments/mine', token),
    eligibleOrganizations: (token: string, incidentId: string) =>
      get<Organization[]>(`/incidents/${segment(incidentId)}/eligible-organizations`, token),
    assignIncident: (token: string, incidentId: string, assignment: { organizationId: string }) =>
      send<unknown>('POST', `/incidents/${segment(incidentId)}/assignments`, token, {
        organizationId: assignment.organizationId,
      }),
    respondAssignment: (token: string, id: string, accept: boolean, reason?: string) =>
      send<unknown>('POST', `/assignments/${segment(id)}/respond`, token, { accept, reason }),
    updateAssignmentStatus: (token: string, id: string, status: AssignmentProgressStatus) =>
      send<unknown>('POST', `/assignments/${segment(id)}/status`, token, { status }),

    organizations: (token: string) => get<ItemsPage<Organization>>('/orgs', token),
    submitResponderApplication: (
      token: string,
      application: { organizationId: string; category: ResponderCategory },
    ) =>
      send<unknown>('POST', '/responder/applications', token, {
        organizationId: application.organizationId,
        category: application.category,
      }),
    myResponderApplications: (token: string) =>
      get<ResponderApplication[]>('/responder/applications/mine', token),
    listResponderApplications: (token: string, filters?: Filters) =>
      get<ItemsPage<ResponderApplication>>(`/responder/applications${query(filters)}`, token),
    reviewResponderApplication: (token: string, id: string, review: { decision: ReviewDecision }) =>
      send<unknown>('POST', `/responder/applications/${segment(id)}/review`, token, { decision: review.decision }),

    notifications: (token: string, page: number = 1) =>
      get<ItemsPage<NotificationItem>>(`/notifications?page=${page}`, token),
    markNotificationRead: (token: string, id: string) =>
      send<unknown>('POST', `/notifications/${segment(id)}/read`, token),
    markAllNotificationsRead: (token: string) => send<unknown>('POST', '/notifications/read-all', token),

    devices: (token: string) => get<DeviceRecord[]>('/users/me/devices', token),
    revokeDevice: (token: string, id: string) => send<unknown>('DELETE', `/users/me/devices/${segment(id)}`, token),
    sessions: (token: string) => get<SessionRecord[]>('/users/me/sessions', token),
    revokeSession: (token: string, id: string) =>
      send<unknown>('DELETE', `/users/me/sessions/${segment(id)}`, token),
  };
}

export type ApiCatalogue = ReturnType<typeof createApi>;

export const Api: ApiCatalogue = createApi(ApiClient);
