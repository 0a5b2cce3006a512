import type { ApiRequests } from './catalogue';
import {
  listOf,
  pageOf,
  readAlert,
  readAssignment,
  readCategory,
  readCommandDashboard,
  readCounty,
  readCreatedIncident,
  readDevice,
  readDisasterDashboard,
  readDisasterEvent,
  readEvidenceItem,
  readIncident,
  readLoginResult,
  readNotification,
  readOrganization,
  readOtpChallenge,
  readProfile,
  readResponderApplication,
  readSession,
  type Read,
} from './shapes';

// A reply the page does not read: the caller only waits for the call to succeed.
const notRead: Read<void> = () => undefined;

/** How each operation's reply is read. */
export const REPLIES = {
  me: readProfile,
  updateProfile: notRead,
  requestOtp: readOtpChallenge,
  verifyOtp: readLoginResult,
  requestEmailOtp: readOtpChallenge,
  verifyEmailOtp: readLoginResult,
  categories: listOf(readCategory),
  counties: listOf(readCounty),
  createIncident: readCreatedIncident,
  myIncidents: listOf(readIncident),
  incident: readIncident,
  uploadEvidence: notRead,
  incidentEvidence: listOf(readEvidenceItem),
  activeAlerts: listOf(readAlert),
  disasters: listOf(readDisasterEvent),
  disasterDashboard: readDisasterDashboard,
  commandDashboard: readCommandDashboard,
  commandIncidents: pageOf(readIncident),
  myAssignments: listOf(readAssignment),
  eligibleOrganizations: listOf(readOrganization),
  assignIncident: notRead,
  respondAssignment: notRead,
  updateAssignmentStatus: notRead,
  organizations: pageOf(readOrganization),
  submitResponderApplication: notRead,
  myResponderApplications: listOf(readResponderApplication),
  listResponderApplications: pageOf(readResponderApplication),
  reviewResponderApplication: notRead,
  notifications: pageOf(readNotification),
  markNotificationRead: notRead,
  markAllNotificationsRead: notRead,
  devices: listOf(readDevice),
  revokeDevice: notRead,
  sessions: listOf(readSession),
  revokeSession: notRead,
} satisfies Record<keyof ApiRequests, Read<unknown>>;

export type CheckedOperations = {
  [Name in keyof ApiRequests]: (...args: Parameters<ApiRequests[Name]>) => Promise<ReturnType<(typeof REPLIES)[Name]>>;
};

/**
 * The same operations, each reply read by its record's check: a reply of the wrong shape fails
 * the call with the unreadable-reply message, as a failed request would.
 */
export function checkReplies(requests: ApiRequests): CheckedOperations {
  const checked: Record<string, unknown> = {};
  for (const [name, request] of Object.entries(requests) as [keyof ApiRequests, (...args: unknown[]) => Promise<unknown>][]) {
    const read: Read<unknown> = REPLIES[name];
    checked[name] = (...args: unknown[]) => request(...args).then(read);
  }
  return checked as CheckedOperations;
}
