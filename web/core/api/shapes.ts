import { readCoordinate } from './coordinates';
import { t } from '../../i18n/language';
import { PageFailure } from './failure';
import type {
  Alert,
  Assignment,
  Category,
  CreatedIncident,
  CommandDashboard,
  County,
  DeviceRecord,
  DisasterDashboard,
  DisasterEvent,
  EvidenceItem,
  Incident,
  IncidentUpdate,
  LiveEvent,
  LoginResult,
  NotificationItem,
  Organization,
  OtpChallenge,
  Profile,
  ResponderApplication,
  SessionRecord,
  TokenPair,
} from './records';

// One reader per wire record, run by the catalogue on every reply, so that a screen only draws.
// The rule for each record is the table in shapes.md. In short: a record is unreadable when what
// identifies it or is acted on is missing or of another type; a member that is only shown is read
// as absent (null) then, and the record is still drawn. A list keeps every record it can read and
// counts the ones it left out (`leftOutOf`); a reply that is not a list (or a page) at all is
// unreadable as a whole. Members the page does not read are not kept.

// A reply that lacks what a screen acts on is treated as a failed call: the screen shows this
// message instead of drawing empty rows, or throwing halfway through drawing them.

export type Read<T> = (value: unknown) => T;

function unreadable(): never {
  throw new PageFailure(t('failure.unreadableReply'));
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

/** A member that is only shown: null where it is missing or of another type. */
const shown =
  <T>(read: Read<T>): Read<T | null> =>
  (value) => {
    try {
      return value == null ? null : read(value);
    } catch {
      return null;
    }
  };
const shownText = shown(text);
const shownCount = shown(count);

// How many records each list read by `listOf` left out; lists the page makes itself have none.
const leftOut = new WeakMap<readonly unknown[], number>();

/** How many records of a list reply could not be read and were left out. */
export function leftOutOf(list: readonly unknown[] | null | undefined): number {
  return (list && leftOut.get(list)) ?? 0;
}

/** A list of the records that read as `read` says; the others are left out and counted. */
export const listOf =
  <T>(read: Read<T>): Read<T[]> =>
  (value) => {
    if (!Array.isArray(value)) unreadable();
    const records: T[] = [];
    for (const entry of value) {
      try {
        records.push(read(entry));
      } catch {
        // Counted below; the other records are still shown.
      }
    }
    if (records.length < value.length) leftOut.set(records, value.length - records.length);
    return records;
  };

/** A list that is read whole: one entry that cannot be read makes the whole of it unreadable. */
const everyOf =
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
      roles: optional(everyOf(text))(user.roles) ?? [],
    },
  };
};

/**
 * The token pair travels whole, as the server sent it; only a usable access token is required. The
 * pair the session stored is read back by the same rule.
 */
export const readTokenPair: Read<TokenPair> = (value) => {
  const tokens = members(value);
  if (typeof tokens.accessToken !== 'string' || tokens.accessToken === '') unreadable();
  return tokens as TokenPair;
};

export const readLoginResult: Read<LoginResult> = (value) => ({ tokens: readTokenPair(members(value).tokens) });

/** Every payload is an event: one that is no record has every member absent. */
export const readLiveEvent: Read<LiveEvent> = (value) => {
  const event = isMembers(value) ? value : {};
  const incidentId = shownText(event.incidentId);
  return {
    title: shownText(event.title),
    body: shownText(event.body),
    message: shownText(event.message),
    incidentId: incidentId?.trim() ? incidentId : null,
    severity: shownText(event.severity),
  };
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
  return { slug: text(category.slug), labelEn: shownText(category.labelEn), labelSw };
};

/** The page reads nothing of a county: any record will do. */
export const readCounty: Read<County> = (value) => members(value);

/**
 * Any success means the server took the report, whatever its body: the created incident's key and
 * reference are read where they came, and are null where they did not.
 */
export const readCreatedIncident: Read<CreatedIncident> = (value) => {
  const incident = isMembers(value) ? value : {};
  const key = shownText(incident.id);
  return { id: key === '' ? null : key, ref: shownText(incident.ref) };
};

export const readIncidentUpdate: Read<IncidentUpdate> = (value) => {
  const update = members(value);
  return {
    id: text(update.id),
    toStatus: shownText(update.toStatus) as IncidentUpdate['toStatus'],
    note: shownText(update.note),
    createdAt: shownText(update.createdAt),
  };
};

export const readIncident: Read<Incident> = (value) => {
  const incident = members(value);
  return {
    id: text(incident.id),
    ref: text(incident.ref),
    title: shownText(incident.title),
    description: shownText(incident.description),
    categorySlug: shownText(incident.categorySlug),
    // Severities and statuses outside the known ones are shown as sent.
    severity: shownText(incident.severity) as Incident['severity'],
    status: shownText(incident.status) as Incident['status'],
    lat: coordinate(incident.lat),
    lng: coordinate(incident.lng),
    createdAt: shownText(incident.createdAt),
    // Absent or unreadable counts as an empty timeline.
    updates: shown(listOf(readIncidentUpdate))(incident.updates) ?? [],
  };
};

export const readEvidenceItem: Read<EvidenceItem> = (value) => {
  const item = members(value);
  return { id: text(item.id), fileName: shownText(item.fileName), sha256: shownText(item.sha256), sizeBytes: shownCount(item.sizeBytes) };
};

export const readAlert: Read<Alert> = (value) => {
  const alert = members(value);
  return {
    id: text(alert.id),
    severity: shownText(alert.severity) as Alert['severity'],
    category: shownText(alert.category),
    title: shownText(alert.title),
    body: shownText(alert.body),
    instructions: shownText(alert.instructions),
  };
};

export const readDisasterEvent: Read<DisasterEvent> = (value) => {
  const event = members(value);
  return {
    id: text(event.id),
    name: shownText(event.name),
    type: shownText(event.type),
    areaName: shownText(event.areaName),
    severity: shownText(event.severity),
    status: shownText(event.status),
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
        everyOf((entry) => {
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
  return { id: text(organization.id), name: shownText(organization.name), type: shownText(organization.type) };
};

export const readAssignment: Read<Assignment> = (value) => {
  const assignment = members(value);
  const incident = isMembers(assignment.incident) ? assignment.incident : {};
  const organization = isMembers(assignment.organization) ? assignment.organization : {};
  return {
    id: text(assignment.id),
    // The progress a responder may report follows it.
    status: text(assignment.status) as Assignment['status'],
    incident: {
      ref: shownText(incident.ref),
      severity: shownText(incident.severity) as Incident['severity'],
      title: shownText(incident.title),
    },
    organization: { name: shownText(organization.name) },
  };
};

export const readResponderApplication: Read<ResponderApplication> = (value) => {
  const application = members(value);
  return {
    id: text(application.id),
    organizationName: shownText(application.organizationName),
    category: shownText(application.category),
    // Absent reads as decided: no review is offered for it.
    state: shownText(application.state),
    applicant: shown((applicant) => ({ fullName: text(members(applicant).fullName) }))(application.applicant),
  };
};

export const readNotification: Read<NotificationItem> = (value) => {
  const notification = members(value);
  return {
    id: text(notification.id),
    title: shownText(notification.title),
    body: shownText(notification.body),
    // Absent counts as unread.
    status: shownText(notification.status),
    createdAt: shownText(notification.createdAt),
  };
};

export const readDevice: Read<DeviceRecord> = (value) => {
  const device = members(value);
  return {
    id: text(device.id),
    name: shownText(device.name),
    platform: shownText(device.platform),
    lastSeenAt: shownText(device.lastSeenAt),
  };
};

export const readSession: Read<SessionRecord> = (value) => {
  const session = members(value);
  return { id: text(session.id), userAgent: shownText(session.userAgent), createdAt: shownText(session.createdAt) };
};
