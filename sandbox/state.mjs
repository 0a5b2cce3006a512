// The sandbox's in-memory world and the rules by which it changes. No HTTP in here: every method
// takes the acting user and plain arguments, returns a reply object or throws an HttpError.
// The resources' rules live beside it in state/, one file each.
import { forbidden, notFound, unauthorized } from './http.mjs';
import { COMMAND_ROLES, REVIEWER_ROLES, clone, isText, hasRole, newId, stamp, normalisePhone } from './state/common.mjs';
import { generateIncidents } from './extraIncidents.mjs';
import { accountsMethods } from './state/accounts.mjs';
import { incidentsMethods } from './state/incidents.mjs';
import { alertsMethods } from './state/alerts.mjs';
import { assignmentsMethods } from './state/assignments.mjs';
import { applicationsMethods } from './state/applications.mjs';
import { notificationsMethods } from './state/notifications.mjs';

export { COMMAND_ROLES, REVIEWER_ROLES } from './state/common.mjs';

export class SandboxState {
  /**
   * @param {object} fixture parsed fixture.json
   * @param {{extraIncidents?: number, now?: number}} options
   */
  constructor(fixture, { extraIncidents = 0, now = Date.now() } = {}) {
    const seed = clone(fixture);
    this.users = seed.users.map(({ key, ...user }) => ({ ...user, key, roles: [...user.roles] }));
    this.categories = seed.categories;
    this.counties = seed.counties;
    this.organizations = seed.organizations;
    this.incidents = seed.incidents.map(({ ageMinutes, updates, ...incident }) => ({
      ...incident,
      createdAt: stamp(now, ageMinutes),
      updates: updates.map(({ ageMinutes: age, ...update }) => ({ ...update, createdAt: stamp(now, age) })),
    }));
    this.incidents.push(...generateIncidents(extraIncidents, { now, categories: this.categories, reporterIds: this.users.map((u) => u.id) }));
    this.assignments = seed.assignments.map(({ ageMinutes, ...a }) => ({ ...a, createdAt: stamp(now, ageMinutes) }));
    this.alerts = seed.alerts;
    this.disasters = seed.disasters;
    this.applications = seed.applications.map(({ ageMinutes, ...a }) => ({ ...a, createdAt: stamp(now, ageMinutes) }));
    this.notifications = seed.notifications.map(({ ageMinutes, ...n }) => ({ ...n, createdAt: stamp(now, ageMinutes) }));
    this.sessions = seed.sessions.map(({ ageMinutes, ...s }) => ({ ...s, createdAt: stamp(now, ageMinutes) }));
    this.devices = seed.devices.map(({ ageMinutes, ...d }) => ({ ...d, lastSeenAt: stamp(now, ageMinutes) }));
    this.evidence = seed.evidence ?? [];
    this.evidenceBytes = new Map();
    this.otps = new Map();
    this.nextRef = this.incidents.length + 1;
    // Set by the server: delivers a live event to the users concerned.
    this.deliver = () => {};
    // Set by the server: ends the live connections of a revoked session.
    this.sessionRevoked = () => {};
  }

  // ---------- lookups ----------

  findUser(userIdOrContact) {
    const phone = normalisePhone(userIdOrContact);
    return this.users.find(
      (u) => u.id === userIdOrContact || u.phone === phone || (isText(userIdOrContact) && u.email === userIdOrContact.toLowerCase()),
    );
  }

  sessionForToken(token) {
    return token ? this.sessions.find((s) => s.accessToken === token && !s.revokedAt) : undefined;
  }

  /** The user behind a bearer token, or a 401. */
  authenticate(token) {
    const session = this.sessionForToken(token);
    if (!session) throw unauthorized(token ? 'The access token is not valid or has been revoked.' : 'Sign in to continue.', token ? 'invalid_token' : 'unauthorized');
    return { user: this.users.find((u) => u.id === session.userId), session };
  }

  requireCommand(user) {
    if (!hasRole(user, COMMAND_ROLES)) throw forbidden('This needs a command-centre role.');
  }

  requireReviewer(user) {
    if (!hasRole(user, REVIEWER_ROLES)) throw forbidden('Only agency administrators review responder applications.');
  }

  incidentById(id) {
    const incident = this.incidents.find((i) => i.id === id);
    if (!incident) throw notFound('Incident not found.');
    return incident;
  }

  organizationById(id) {
    return this.organizations.find((o) => o.id === id);
  }

  usersWithRoles(roles) {
    return this.users.filter((u) => hasRole(u, roles)).map((u) => u.id);
  }

  membersOf(organizationId) {
    return this.users.filter((u) => u.organizationId === organizationId).map((u) => u.id);
  }

  canSeeIncident(user, incident) {
    if (incident.reporterId === user.id || hasRole(user, COMMAND_ROLES)) return true;
    return this.assignments.some((a) => a.incidentId === incident.id && a.organizationId === user.organizationId);
  }

  // ---------- live events and notifications ----------

  /** Creates a notification for each user and pushes the event to them. */
  announce(userIds, event, title, body, data = {}) {
    const createdAt = new Date().toISOString();
    for (const userId of new Set(userIds)) {
      const notification = { id: newId('ntf'), userId, title, body, status: 'unread', createdAt };
      this.notifications.push(notification);
      this.deliver(userId, event, { title, body, notificationId: notification.id, ...data });
    }
  }

  // ---------- records as sent ----------

  publicUser(user) {
    const { key: _key, ...rest } = user;
    return clone(rest);
  }

  publicIncident(incident, { withUpdates = false } = {}) {
    const { reporterId: _reporter, updates, ...rest } = incident;
    return withUpdates ? { ...rest, updates: clone(updates) } : rest;
  }

  publicAssignment(assignment) {
    const incident = this.incidents.find((i) => i.id === assignment.incidentId);
    const organization = this.organizationById(assignment.organizationId);
    return {
      ...assignment,
      incident: {
        id: incident.id, ref: incident.ref, title: incident.title, severity: incident.severity, status: incident.status,
        categorySlug: incident.categorySlug, lat: incident.lat, lng: incident.lng,
      },
      organization: { id: organization.id, name: organization.name, type: organization.type },
    };
  }

  publicApplication(application, { withApplicant = false } = {}) {
    const organization = this.organizationById(application.organizationId);
    const record = { ...application, organizationName: organization?.name ?? '' };
    if (withApplicant) {
      const applicant = this.users.find((u) => u.id === application.applicantId);
      record.applicant = { id: applicant.id, fullName: applicant.fullName };
    }
    return record;
  }
}

Object.assign(SandboxState.prototype, accountsMethods, incidentsMethods, alertsMethods, assignmentsMethods, applicationsMethods, notificationsMethods);
