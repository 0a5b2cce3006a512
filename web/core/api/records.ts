import type { IncidentSeverity } from './severity';
// Every record that crosses the wire between the page and the API server.
// Identifiers are opaque text; timestamps are ISO 8601 text; coordinates are decimal degrees.


export type IncidentStatus =
  | 'received'
  | 'pending_verification'
  | 'verified'
  | 'assigned'
  | 'accepted'
  | 'en_route'
  | 'arrived'
  | 'assistance_in_progress'
  | 'resolved'
  | 'closed'
  | 'cancelled'
  | 'escalated';
export const IncidentStatuses: readonly IncidentStatus[] = [
  'received',
  'pending_verification',
  'verified',
  'assigned',
  'accepted',
  'en_route',
  'arrived',
  'assistance_in_progress',
  'resolved',
  'closed',
  'cancelled',
  'escalated',
];

/** Assignments share the incident vocabulary. */
export type AssignmentStatus = IncidentStatus;
/** The progress statuses a responder reports. */
export type AssignmentProgressStatus = 'en_route' | 'arrived' | 'assistance_in_progress' | 'resolved';

export type AlertSeverity = 'informational' | 'advisory' | 'warning' | 'critical' | 'national_emergency';

export type ResponderCategory =
  | 'police_officer'
  | 'firefighter'
  | 'paramedic'
  | 'ambulance_crew'
  | 'doctor'
  | 'nurse'
  | 'red_cross'
  | 'disaster_response'
  | 'search_rescue'
  | 'private_security'
  | 'community_volunteer'
  | 'other';
/** Order of the application form. */
export const ResponderCategories: readonly ResponderCategory[] = [
  'police_officer',
  'firefighter',
  'paramedic',
  'ambulance_crew',
  'doctor',
  'nurse',
  'red_cross',
  'disaster_response',
  'search_rescue',
  'private_security',
  'community_volunteer',
  'other',
];

/** "submitted" and "under_review" still await a decision; any other state counts as decided. */
export type ApplicationState = 'submitted' | 'under_review' | (string & {});
export const PendingApplicationStates: readonly string[] = ['submitted', 'under_review'];

/** "read"; any other value counts as unread. */
export type NotificationStatus = 'read' | (string & {});

export type ReviewDecision = 'approve' | 'reject';
export type OtpPurpose = 'login' | (string & {});

export interface User {
  /** The server's key of the account, when it sends one; ties waiting reports to their account. */
  id?: string | null;
  fullName?: string | null;
  phone?: string | null;
  email?: string | null;
  roles: string[];
}

export interface Profile {
  user: User;
}

/** Further members travel with the pair untouched; only `accessToken` is read. */
export interface TokenPair {
  accessToken: string;
  [member: string]: unknown;
}

/**
 * What is read of a live event's payload, any JSON value or none: each member is text or absent,
 * and a payload that is no record reads as one with every member absent.
 */
export interface LiveEvent {
  title: string | null;
  body: string | null;
  message: string | null;
  /** The incident the event is about; blank text names none. */
  incidentId: string | null;
  severity: string | null;
}

export interface OtpChallenge {
  devCode?: string | null;
}

export interface LoginResult {
  tokens: TokenPair;
}

export interface ItemsPage<T> {
  items: T[];
}

export interface Category {
  slug: string;
  labelEn: string | null;
  /** The Kiswahili name, where the server has one. */
  labelSw?: string | null;
}

/** The page reads none of a county's members. */
export type County = Record<string, unknown>;

export interface IncidentUpdate {
  id: string;
  toStatus: IncidentStatus | null;
  note?: string | null;
  createdAt: string | null;
}

export interface Incident {
  id: string;
  ref: string;
  title?: string | null;
  description?: string | null;
  categorySlug: string | null;
  severity: IncidentSeverity | null;
  status: IncidentStatus | null;
  /** Null where the server sent no usable position (numeric text arrives converted). */
  lat: number | null;
  lng: number | null;
  createdAt: string | null;
  updates: IncidentUpdate[];
}

/** What is read of `createIncident`'s reply: either member may be missing. */
export interface CreatedIncident {
  id: string | null;
  ref: string | null;
}

/** Body of `createIncident`. An empty or absent title is left out of the request. */
export interface IncidentReport {
  category: string;
  severity: IncidentSeverity;
  title?: string;
  description: string;
  lat: number;
  lng: number;
}

export interface EvidenceItem {
  id: string;
  fileName: string | null;
  sha256: string | null;
  sizeBytes: number | null;
}

export interface Alert {
  id: string;
  severity: AlertSeverity | null;
  category: string | null;
  title: string | null;
  body: string | null;
  instructions?: string | null;
}

export interface DisasterEvent {
  id: string;
  name: string | null;
  type: string | null;
  areaName?: string | null;
  severity: string | null;
  status: string | null;
}

export interface DisasterDashboard {
  activeDisasters: number;
  affectedEstimate: number;
  byType: { type: string; count: number }[];
}

export interface CommandDashboard {
  activeEmergencies: number;
  unassignedIncidents: number;
  dispatchesInProgress: number;
  resolvedToday: number;
}

export interface Organization {
  id: string;
  name: string | null;
  type: string | null;
}

export interface Assignment {
  id: string;
  status: AssignmentStatus;
  incident: { ref: string | null; severity: IncidentSeverity | null; title?: string | null };
  organization: Pick<Organization, 'name'>;
}

export interface ResponderApplication {
  id: string;
  organizationName: string | null;
  category: ResponderCategory | (string & {}) | null;
  state: ApplicationState | null;
  applicant?: { fullName: string } | null;
}

export interface NotificationItem {
  id: string;
  title: string | null;
  body: string | null;
  status: NotificationStatus | null;
  createdAt: string | null;
}

export interface DeviceRecord {
  id: string;
  name?: string | null;
  platform: string | null;
  lastSeenAt: string | null;
}

export interface SessionRecord {
  id: string;
  userAgent?: string | null;
  createdAt: string | null;
}
