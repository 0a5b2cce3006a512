// Constants and small helpers shared by the sandbox state's resources.
import { randomUUID } from 'node:crypto';

export const COMMAND_ROLES = ['dispatcher', 'agency-admin', 'government-officer', 'super-admin'];
export const REVIEWER_ROLES = ['agency-admin', 'super-admin'];
export const SEVERITIES = ['low', 'moderate', 'high', 'critical'];
export const PROGRESS = ['en_route', 'arrived', 'assistance_in_progress', 'resolved'];
export const RESPONDER_CATEGORIES = [
  'police_officer', 'firefighter', 'paramedic', 'ambulance_crew', 'doctor', 'nurse', 'red_cross',
  'disaster_response', 'search_rescue', 'private_security', 'community_volunteer', 'other',
];
export const OPEN_STATUSES = ['received', 'pending_verification', 'verified', 'escalated'];
export const DISPATCHED_STATUSES = ['assigned', 'accepted', 'en_route', 'arrived', 'assistance_in_progress'];
export const FINISHED_STATUSES = ['resolved', 'closed', 'cancelled'];
export const PENDING_APPLICATION_STATES = ['submitted', 'under_review'];
export const OTP_LIFETIME_MS = 5 * 60 * 1000;
export const STATUS_NOTES = {
  accepted: 'Responders accepted the assignment',
  en_route: 'Responders are on the way',
  arrived: 'Responders arrived at the scene',
  assistance_in_progress: 'Assistance in progress',
  resolved: 'Incident resolved',
};
export const STATUS_HEADLINES = {
  en_route: 'Responders on the way',
  arrived: 'Responders arrived',
  assistance_in_progress: 'Assistance in progress',
  resolved: 'Incident resolved',
};

export const clone = (value) => structuredClone(value);
export const isText = (value) => typeof value === 'string';
export const hasRole = (user, roles) => user.roles.some((role) => roles.includes(role));
export const newId = (prefix) => `${prefix}-${randomUUID().slice(0, 8)}`;

export function stamp(now, ageMinutes = 0) {
  return new Date(now - ageMinutes * 60_000).toISOString();
}

export function finiteNumber(value) {
  return typeof value === 'number' && Number.isFinite(value);
}

export function normalisePhone(phone) {
  return isText(phone) ? phone.replace(/[\s-]/g, '') : '';
}
