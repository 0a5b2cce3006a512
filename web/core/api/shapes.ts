import { readCoordinate } from './coordinates';
import { t } from '../../i18n/language';
import type {
  Alert,
  Assignment,
  Category,
  CommandDashboard,
  County,
  DeviceRecord,
  DisasterDashboard,
  DisasterEvent,
  EvidenceItem,
  Incident,
  IncidentUpdate,
  LoginResult,
  NotificationItem,
  Organization,
  OtpChallenge,
  Profile,
  ResponderApplication,
  SessionRecord,
} from './records';

// One check per wire record, run by the catalogue on every reply, so that a screen only draws.
//
// What a record requires: every member the records mark as not optional and the page reads, with
// its type. An optional member may be absent or null (and stays so); present with another type,
// it makes the reply unreadable as well, since something would be drawn from it. Two exceptions,
// where the page has a sound reading of a missing value:
// - an incident's coordinates: absent, null or not numeric is "no position" (null). Lists and the
//   detail still show the incident; the map leaves it off.
// - a sign-in code challenge: only `devCode` is read, a sandbox's convenience, so a reply without
//   one (or without a body) is a challenge with no code shown.
// Members the page does not read are not kept. A list is unreadable when any entry is.

// A reply that lacks what a screen reads is treated as a failed call: the screen shows this message
// instead of drawing empty rows, or throwing halfway through drawing them.

export type Read<T> = (value: unknown) => T;

function unreadable(): never {
  throw new Error(t('failure.unreadableReply'));
}

type Members = Record<string, unknown>;

const isMembers = (value: unknown): value is Members =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

const members = (value: unknown): Members => (isMembers(value) ? value : unreadable());
const text = (value: unknown): string => (typeof value === 'string' ? value : unreadable());
const count = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : unreadable());
// Absent stays absent and null stays null, as sent.
const optional =
  <T>(read: Read<T>): Read<T | null | undefined> =>
  (value) =>
    value == null ? (value as null | undefined) : read(value);
const optionalText = optional(text);

/** A list whose every entry reads as `read` says. */
export const listOf =
  <T>(read: Read<T>): Read<T[]> =>
  (value) =>
    Array.isArray(value) ? value.map(read) : unreadable();

/** The `items` of a page reply. */
export const pageOf = <T>(read: Read<T>): Read<T[]> => {
  const list = listOf(read);
  return (value) => list(members(value).items);
};

/** A coordinate as a number, or null where there is no usable one. */
function coordinate(value: unknown): number | null {
  const degrees = readCoordinate(value);
  return Number.isFinite(degrees) ? degrees : null;
}

export const readProfile: Read<Profile> = (value) => {
  const user = members(members(value).user);
  return {
    user: {
      id: optionalText(user.id),
      fullName: optionalText(user.fullName),
      phone: optionalText(user.phone),
      email: optionalText(user.email),
      // No roles at all is a citizen.
      roles: optional(listOf(text))(user.roles) ?? [],
    },
  };
};

/** The token pair travels whole, as the server sent it; only a usable access token is required. */
export const readLoginResult: Read<LoginResult> = (value) => {
  const tokens = members(members(value).tokens);
  if (typeof tokens.accessToken !== 'string' || tokens.accessToken === '') unreadable();
  return { tokens: tokens as LoginResult['tokens'] };
};

export const readOtpChallenge: Read<OtpChallenge> = (value) => {
  const devCode = isMembers(value) ? value.devCode : undefined;
  return { devCode: typeof devCode === 'string' && devCode !== '' ? devCode : null };
};

// The Kiswahili name only ever stands in for the English one: one that is missing, empty or not
// text leaves the English name, and never makes the reply unreadable.
export const readCategory: Read<Category> = (value) => {
  const category = members(value);
  const labelSw = typeof category.labelSw === 'string' && category.labelSw.trim() !== '' ? category.labelSw : null;
  return { slug: text(category.slug), labelEn: text(category.labelEn), labelSw };
};

/** The page reads nothing of a county: any record will do. */
export const readCounty: Read<County> = (value) => members(value);

export const readIncidentUpdate: Read<IncidentUpdate> = (value) => {
  const update = members(value);
  return {
    id: text(update.id),
    toStatus: text(update.toStatus) as IncidentUpdate['toStatus'],
    note: optionalText(update.note),
    createdAt: text(update.createdAt),
  };
};

export const readIncident: Read<Incident> = (value) => {
  const incident = members(value);
  return {
    id: text(incident.id),
    ref: text(incident.ref),
    title: optionalText(incident.title),
    description: optionalText(incident.description),
    categorySlug: text(incident.categorySlug),
    // Severities and statuses outside the known ones are shown as sent.
    severity: text(incident.severity) as Incident['severity'],
    status: text(incident.status) as Incident['status'],
    lat: coordinate(incident.lat),
    lng: coordinate(incident.lng),
    createdAt: text(incident.createdAt),
    // Absent counts as an empty timeline.
    updates: optional(listOf(readIncidentUpdate))(incident.updates) ?? [],
  };
};

export const readEvidenceItem: Read<EvidenceItem> = (value) => {
  const item = members(value);
  return { id: text(item.id), fileName: text(item.fileName), sha256: text(item.sha256), sizeBytes: count(item.sizeBytes) };
};

export const readAlert: Read<Alert> = (value) => {
  const alert = members(value);
  return {
    id: text(alert.id),
    severity: text(alert.severity) as Alert['severity'],
    category: text(alert.category),
    title: text(alert.title),
    body: text(alert.body),
    instructions: optionalText(alert.instructions),
  };
};

export const readDisasterEvent: Read<DisasterEvent> = (value) => {
  const event = members(value);
  return {
    id: text(event.id),
    name: text(event.name),
    type: text(event.type),
    areaName: optionalText(event.areaName),
    severity: text(event.severity),
    status: text(event.status),
  };
};

/** A reply without a body is the server's way of sending no summary. */
export const readDisasterDashboard: Read<DisasterDashboard | null | undefined> = optional((value) => {
  const summary = members(value);
  return {
    activeDisasters: count(summary.activeDisasters),
    affectedEstimate: count(summary.affectedEstimate),
    byType:
      optional(
        listOf((entry) => {
          const kind = members(entry);
          return { type: text(kind.type), count: count(kind.count) };
        }),
      )(summary.byType) ?? [],
  };
});

export const readCommandDashboard: Read<CommandDashboard> = (value) => {
  const counters = members(value);
  return {
    activeEmergencies: count(counters.activeEmergencies),
    unassignedIncidents: count(counters.unassignedIncidents),
    dispatchesInProgress: count(counters.dispatchesInProgress),
    resolvedToday: count(counters.resolvedToday),
  };
};

export const readOrganization: Read<Organization> = (value) => {
  const organization = members(value);
  return { id: text(organization.id), name: text(organization.name), type: text(organization.type) };
};

export const readAssignment: Read<Assignment> = (value) => {
  const assignment = members(value);
  const incident = members(assignment.incident);
  const organization = members(assignment.organization);
  return {
    id: text(assignment.id),
    status: text(assignment.status) as Assignment['status'],
    incident: {
      ref: text(incident.ref),
      severity: text(incident.severity) as Incident['severity'],
      title: optionalText(incident.title),
    },
    organization: { name: text(organization.name) },
  };
};

export const readResponderApplication: Read<ResponderApplication> = (value) => {
  const application = members(value);
  return {
    id: text(application.id),
    organizationName: text(application.organizationName),
    category: text(application.category),
    state: text(application.state),
    applicant: optional((applicant) => ({ fullName: text(members(applicant).fullName) }))(application.applicant),
  };
};

export const readNotification: Read<NotificationItem> = (value) => {
  const notification = members(value);
  return {
    id: text(notification.id),
    title: text(notification.title),
    body: text(notification.body),
    status: text(notification.status),
    createdAt: text(notification.createdAt),
  };
};

export const readDevice: Read<DeviceRecord> = (value) => {
  const device = members(value);
  return {
    id: text(device.id),
    name: optionalText(device.name),
    platform: text(device.platform),
    lastSeenAt: text(device.lastSeenAt),
  };
};

export const readSession: Read<SessionRecord> = (value) => {
  const session = members(value);
  return { id: text(session.id), userAgent: optionalText(session.userAgent), createdAt: text(session.createdAt) };
};
