import { t } from './language';
import type { TextKey } from './texts';

// The server names roles, states and types by codes ("agency-admin", "under_review",
// "fire_service"). A code the page knows is shown as its text in the current language; one it does
// not know is shown as sent, since it is still the best name there is.
const LABELS = {
  role: {
    dispatcher: 'role.dispatcher',
    'agency-admin': 'role.agency-admin',
    'government-officer': 'role.government-officer',
    'super-admin': 'role.super-admin',
    responder: 'role.responder',
  },
  notificationStatus: {
    read: 'notificationStatus.read',
    unread: 'notificationStatus.unread',
  },
  applicationState: {
    submitted: 'applicationState.submitted',
    under_review: 'applicationState.under_review',
    approved: 'applicationState.approved',
    rejected: 'applicationState.rejected',
  },
  responderCategory: {
    police_officer: 'responderCategory.police_officer',
    firefighter: 'responderCategory.firefighter',
    paramedic: 'responderCategory.paramedic',
    ambulance_crew: 'responderCategory.ambulance_crew',
    doctor: 'responderCategory.doctor',
    nurse: 'responderCategory.nurse',
    red_cross: 'responderCategory.red_cross',
    disaster_response: 'responderCategory.disaster_response',
    search_rescue: 'responderCategory.search_rescue',
    private_security: 'responderCategory.private_security',
    community_volunteer: 'responderCategory.community_volunteer',
    other: 'responderCategory.other',
  },
  disasterType: {
    flood: 'disasterType.flood',
    drought: 'disasterType.drought',
    epidemic: 'disasterType.epidemic',
    landslide: 'disasterType.landslide',
    structural: 'disasterType.structural',
  },
  disasterStatus: {
    active: 'disasterStatus.active',
    contained: 'disasterStatus.contained',
    recovery: 'disasterStatus.recovery',
  },
  // A disaster's scale shares the incidents' words, and adds one between high and critical.
  disasterSeverity: {
    low: 'severity.low',
    moderate: 'severity.moderate',
    high: 'severity.high',
    severe: 'disasterSeverity.severe',
    critical: 'severity.critical',
    extreme: 'severity.extreme',
  },
  organisationType: {
    police: 'organisationType.police',
    fire_service: 'organisationType.fire_service',
    ambulance: 'organisationType.ambulance',
    humanitarian: 'organisationType.humanitarian',
    disaster_response: 'organisationType.disaster_response',
    search_rescue: 'organisationType.search_rescue',
    wildlife: 'organisationType.wildlife',
  },
  alertCategory: {
    disaster: 'alertCategory.disaster',
    fire: 'alertCategory.fire',
    flood: 'alertCategory.flood',
    public_health: 'alertCategory.public_health',
    security: 'alertCategory.security',
    traffic: 'alertCategory.traffic',
    weather: 'alertCategory.weather',
  },
} satisfies Record<string, Record<string, TextKey>>;

export type CodeKind = keyof typeof LABELS;

/** The text of a code in the current language; an unknown code as sent, a missing one as nothing. */
export function codeLabel(kind: CodeKind, code: string | null | undefined): string {
  if (code == null) return '';
  const labels: Readonly<Record<string, TextKey>> = LABELS[kind];
  // Own members only, so that "constructor" and the like are shown as sent too.
  return Object.hasOwn(labels, code) ? t(labels[code]) : code;
}

/** A user's roles in words, joined by ", "; a user without roles is a citizen. */
export function rolesLabel(roles: readonly string[]): string {
  return roles.length > 0 ? roles.map((role) => codeLabel('role', role)).join(', ') : t('common.citizen');
}
