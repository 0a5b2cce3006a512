// The sandbox's in-memory world and the rules by which it changes. No HTTP in here: every method
// takes the acting user and plain arguments, returns a reply object or throws an HttpError.
import { createHash, randomBytes, randomInt, randomUUID } from 'node:crypto';
import { badRequest, conflict, forbidden, notFound, unauthorized } from './http.mjs';
import { generateIncidents } from './extraIncidents.mjs';

export const COMMAND_ROLES = ['dispatcher', 'agency-admin', 'government-officer', 'super-admin'];
export const REVIEWER_ROLES = ['agency-admin', 'super-admin'];
const SEVERITIES = ['low', 'moderate', 'high', 'critical'];
const PROGRESS = ['en_route', 'arrived', 'assistance_in_progress', 'resolved'];
const RESPONDER_CATEGORIES = [
  'police_officer', 'firefighter', 'paramedic', 'ambulance_crew', 'doctor', 'nurse', 'red_cross',
  'disaster_response', 'search_rescue', 'private_security', 'community_volunteer', 'other',
];
const OPEN_STATUSES = ['received', 'pending_verification', 'verified', 'escalated'];
const DISPATCHED_STATUSES = ['assigned', 'accepted', 'en_route', 'arrived', 'assistance_in_progress'];
const FINISHED_STATUSES = ['resolved', 'closed', 'cancelled'];
const PENDING_APPLICATION_STATES = ['submitted', 'under_review'];
const OTP_LIFETIME_MS = 5 * 60 * 1000;
const STATUS_NOTES = {
  accepted: 'Responders accepted the assignment',
  en_route: 'Responders are on the way',
  arrived: 'Responders arrived at the scene',
  assistance_in_progress: 'Assistance in progress',
  resolved: 'Incident resolved',
};
const STATUS_HEADLINES = {
  en_route: 'Responders on the way',
  arrived: 'Responders arrived',
  assistance_in_progress: 'Assistance in progress',
  resolved: 'Incident resolved',
};

const clone = (value) => structuredClone(value);
const isText = (value) => typeof value === 'string';
const hasRole = (user, roles) => user.roles.some((role) => roles.includes(role));
const newId = (prefix) => `${prefix}-${randomUUID().slice(0, 8)}`;

// Notifications come in pages of this many, newest first; the page asks only for a page number.
export const NOTIFICATIONS_PAGE_SIZE = 20;

function stamp(now, ageMinutes = 0) {
  return new Date(now - ageMinutes * 60_000).toISOString();
}

function finiteNumber(value) {
  return typeof value === 'number' && Number.isFinite(value);
}

function normalisePhone(phone) {
  return isText(phone) ? phone.replace(/[\s-]/g, '') : '';
}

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

  // ---------- sign-in ----------

  requestCode(channel, address) {
    const key = channel === 'phone' ? normalisePhone(address) : (isText(address) ? address.trim().toLowerCase() : '');
    const valid = channel === 'phone' ? /^\+?\d{9,15}$/.test(key) : /^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(key);
    if (!valid) throw badRequest(channel === 'phone' ? 'Enter a valid phone number, for example +254700100001.' : 'Enter a valid e-mail address.');
    const code = String(randomInt(0, 1_000_000)).padStart(6, '0');
    this.otps.set(`${channel}:${key}`, { code, expiresAt: Date.now() + OTP_LIFETIME_MS });
    return { sent: true, channel: channel === 'phone' ? 'sms' : 'email', expiresInSeconds: OTP_LIFETIME_MS / 1000, devCode: code };
  }

  /** Checks a one-time code and opens a session; unknown addresses become new citizen accounts. */
  verifyCode(channel, address, code, userAgent) {
    if (!isText(code) || code.trim() === '') throw badRequest('Enter the code that was sent to you.');
    const key = channel === 'phone' ? normalisePhone(address) : (isText(address) ? address.trim().toLowerCase() : '');
    if (!key) throw badRequest(channel === 'phone' ? 'The phone number is missing.' : 'The e-mail address is missing.');
    const pending = this.otps.get(`${channel}:${key}`);
    if (!pending || pending.expiresAt < Date.now() || pending.code !== code.trim()) {
      throw unauthorized('The code is incorrect or has expired.', 'invalid_code');
    }
    this.otps.delete(`${channel}:${key}`);
    let user = this.users.find((u) => (channel === 'phone' ? u.phone === key : u.email === key));
    if (!user) {
      user = { id: newId('usr'), key: null, fullName: null, phone: channel === 'phone' ? key : null, email: channel === 'email' ? key : null, roles: [] };
      this.users.push(user);
    }
    const session = {
      id: newId('ses'),
      userId: user.id,
      accessToken: `vat_${randomBytes(24).toString('base64url')}`,
      refreshToken: `vrt_${randomBytes(24).toString('base64url')}`,
      userAgent: userAgent ?? '',
      createdAt: new Date().toISOString(),
    };
    this.sessions.push(session);
    return {
      tokens: { accessToken: session.accessToken, refreshToken: session.refreshToken, tokenType: 'Bearer', expiresIn: 3600 },
      user: this.publicUser(user),
    };
  }

  // ---------- profile ----------

  me(user) {
    return { user: this.publicUser(user) };
  }

  updateProfile(user, changes) {
    if ('fullName' in changes) {
      if (changes.fullName !== null && !isText(changes.fullName)) throw badRequest('fullName must be text.');
      user.fullName = changes.fullName;
    }
    if ('email' in changes) {
      if (changes.email !== null && (!isText(changes.email) || !/^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(changes.email))) {
        throw badRequest('Enter a valid e-mail address.');
      }
      user.email = changes.email?.toLowerCase() ?? null;
    }
    return { user: this.publicUser(user) };
  }

  // ---------- incidents ----------

  createIncident(user, body) {
    const { category, severity, title, description, lat, lng } = body;
    if (!this.categories.some((c) => c.slug === category)) throw badRequest('Choose a known category.');
    if (!SEVERITIES.includes(severity)) throw badRequest('Severity must be low, moderate, high or critical.');
    if (title !== undefined && title !== null && !isText(title)) throw badRequest('title must be text.');
    if (!isText(description)) throw badRequest('description must be text (it may be empty).');
    if (!finiteNumber(lat) || lat < -90 || lat > 90 || !finiteNumber(lng) || lng < -180 || lng > 180) {
      throw badRequest('lat and lng must be coordinates in decimal degrees.');
    }
    const number = String(this.nextRef++).padStart(4, '0');
    const createdAt = new Date().toISOString();
    const incident = {
      id: newId('inc'),
      ref: `VLM-24-${number}`,
      title: title ?? null,
      description,
      categorySlug: category,
      severity,
      status: 'received',
      lat,
      lng,
      reporterId: user.id,
      createdAt,
      updates: [{ id: newId('upd'), toStatus: 'received', note: 'Report received', createdAt }],
    };
    this.incidents.push(incident);
    const label = incident.title || category;
    this.announce([user.id], 'incident.created', 'Report received', `${incident.ref} has been received by the command centre.`, { incidentId: incident.id, severity });
    this.announce(
      this.usersWithRoles(COMMAND_ROLES).filter((id) => id !== user.id),
      'incident.created',
      severity === 'critical' ? 'Critical incident reported' : 'New incident reported',
      `${incident.ref}: ${label}`,
      { incidentId: incident.id, severity },
    );
    return this.publicIncident(incident, { withUpdates: true });
  }

  myIncidents(user) {
    return this.incidents
      .filter((i) => i.reporterId === user.id)
      .sort((a, b) => b.createdAt.localeCompare(a.createdAt))
      .map((i) => this.publicIncident(i));
  }

  incident(user, id) {
    const incident = this.incidentById(id);
    if (!this.canSeeIncident(user, incident)) throw forbidden('You cannot see this incident.');
    return this.publicIncident(incident, { withUpdates: true });
  }

  addEvidence(user, id, { fields, files }) {
    const incident = this.incidentById(id);
    if (!this.canSeeIncident(user, incident)) throw forbidden('You cannot add evidence to this incident.');
    const file = files.file;
    if (!file) throw badRequest('Attach a file in the "file" field.');
    if (file.bytes.length === 0) throw badRequest('The file is empty.');
    const item = {
      id: newId('evd'),
      incidentId: incident.id,
      fileName: file.fileName || 'upload',
      mediaType: file.mediaType || 'application/octet-stream',
      kind: fields.kind || 'image',
      sha256: createHash('sha256').update(file.bytes).digest('hex'),
      sizeBytes: file.bytes.length,
      uploadedBy: user.id,
      createdAt: new Date().toISOString(),
    };
    this.evidence.push(item);
    this.evidenceBytes.set(item.id, file.bytes);
    const concerned = [incident.reporterId, ...this.usersWithRoles(COMMAND_ROLES)].filter((uid) => uid !== user.id);
    this.announce(concerned, 'incident.evidence_added', 'Evidence added', `${file.fileName || 'A file'} was added to ${incident.ref}.`, { incidentId: incident.id });
    return item;
  }

  incidentEvidence(user, id) {
    const incident = this.incidentById(id);
    if (!this.canSeeIncident(user, incident)) throw forbidden('You cannot see this incident.');
    return this.evidence.filter((e) => e.incidentId === incident.id);
  }

  // ---------- alerts and disasters ----------

  activeAlerts() {
    return this.alerts.filter((a) => a.status === 'active');
  }

  disasterList() {
    return this.disasters;
  }

  disasterDashboard() {
    const active = this.disasters.filter((d) => d.status === 'active');
    const byType = [];
    for (const disaster of active) {
      const line = byType.find((t) => t.type === disaster.type);
      if (line) line.count += 1;
      else byType.push({ type: disaster.type, count: 1 });
    }
    return {
      activeDisasters: active.length,
      affectedEstimate: active.reduce((sum, d) => sum + (d.affectedEstimate ?? 0), 0),
      byType,
    };
  }

  // ---------- command centre ----------

  commandDashboard(user) {
    this.requireCommand(user);
    const today = new Date().toISOString().slice(0, 10);
    const resolvedToday = this.incidents.filter((i) =>
      i.status === 'resolved' && (i.updates.at(-1)?.createdAt ?? i.createdAt).slice(0, 10) === today).length;
    return {
      activeEmergencies: this.incidents.filter((i) => !FINISHED_STATUSES.includes(i.status)).length,
      unassignedIncidents: this.incidents.filter((i) => OPEN_STATUSES.includes(i.status)).length,
      dispatchesInProgress: this.incidents.filter((i) => DISPATCHED_STATUSES.includes(i.status)).length,
      resolvedToday,
    };
  }

  commandIncidents(user, query) {
    this.requireCommand(user);
    let items = this.incidents;
    for (const name of ['status', 'severity', 'categorySlug']) {
      const wanted = query.get(name === 'categorySlug' ? 'category' : name);
      if (wanted) items = items.filter((i) => i[name] === wanted);
    }
    items = [...items].sort((a, b) => b.createdAt.localeCompare(a.createdAt));
    const total = items.length;
    const pageSize = Number(query.get('pageSize'));
    const page = Math.max(1, Number(query.get('page')) || 1);
    if (Number.isInteger(pageSize) && pageSize > 0) items = items.slice((page - 1) * pageSize, page * pageSize);
    return { items: items.map((i) => this.publicIncident(i)), page, pageSize: pageSize > 0 ? pageSize : total, total };
  }

  eligibleOrganizations(user, incidentId) {
    this.requireCommand(user);
    const incident = this.incidentById(incidentId);
    const handling = this.organizations.filter((o) => o.handles.includes(incident.categorySlug));
    return handling.length > 0 ? handling : this.organizations;
  }

  // ---------- assignments ----------

  assignIncident(user, incidentId, { organizationId }) {
    this.requireCommand(user);
    const incident = this.incidentById(incidentId);
    if (!isText(organizationId) || organizationId === '') throw badRequest('Choose an organisation.');
    const organization = this.organizationById(organizationId);
    if (!organization) throw notFound('Organisation not found.');
    if (!OPEN_STATUSES.includes(incident.status)) {
      throw conflict(`${incident.ref} is ${incident.status.replaceAll('_', ' ')} and cannot be assigned.`);
    }
    const assignment = {
      id: newId('asg'),
      incidentId: incident.id,
      organizationId,
      status: 'assigned',
      assignedBy: user.id,
      createdAt: new Date().toISOString(),
    };
    this.assignments.push(assignment);
    this.moveIncident(incident, 'assigned', `Dispatched to ${organization.name}`);
    const label = incident.title || incident.categorySlug;
    this.announce(this.membersOf(organizationId), 'assignment.created', 'New assignment', `${incident.ref}: ${label}`, { assignmentId: assignment.id, incidentId: incident.id });
    this.announce([incident.reporterId], 'incident.updated', 'Help is being dispatched', `${organization.name} has been assigned to ${incident.ref}.`, { incidentId: incident.id, status: 'assigned' });
    return this.publicAssignment(assignment);
  }

  myAssignments(user) {
    if (!user.organizationId) return [];
    return this.assignments
      .filter((a) => a.organizationId === user.organizationId)
      .sort((a, b) => b.createdAt.localeCompare(a.createdAt))
      .map((a) => this.publicAssignment(a));
  }

  ownAssignment(user, id) {
    const assignment = this.assignments.find((a) => a.id === id);
    if (!assignment) throw notFound('Assignment not found.');
    if (assignment.organizationId !== user.organizationId) throw forbidden('This assignment belongs to another organisation.');
    return assignment;
  }

  respondAssignment(user, id, { accept, reason }) {
    if (typeof accept !== 'boolean') throw badRequest('accept must be true or false.');
    if (reason !== undefined && reason !== null && !isText(reason)) throw badRequest('reason must be text.');
    const assignment = this.ownAssignment(user, id);
    if (assignment.status !== 'assigned') throw conflict(`This assignment is already ${assignment.status.replaceAll('_', ' ')}.`);
    const incident = this.incidentById(assignment.incidentId);
    const organization = this.organizationById(assignment.organizationId);
    const commanders = this.usersWithRoles(COMMAND_ROLES);
    if (accept) {
      assignment.status = 'accepted';
      this.moveIncident(incident, 'accepted', `${organization.name} accepted the assignment`);
      this.announce(commanders, 'assignment.updated', 'Assignment accepted', `${organization.name} accepted ${incident.ref}.`, { assignmentId: id, incidentId: incident.id, status: 'accepted' });
      this.announce([incident.reporterId], 'incident.updated', 'Responders accepted', `${organization.name} is responding to ${incident.ref}.`, { incidentId: incident.id, status: 'accepted' });
    } else {
      assignment.status = 'declined';
      assignment.declineReason = reason ?? null;
      this.moveIncident(incident, 'verified', `${organization.name} declined${reason ? `: ${reason}` : ''}`);
      this.announce(commanders, 'assignment.updated', 'Assignment declined', `${organization.name} declined ${incident.ref}${reason ? `: ${reason}` : ''}.`, { assignmentId: id, incidentId: incident.id, status: 'declined' });
      // The reporter saw help being dispatched; tell them it is being arranged again.
      this.announce([incident.reporterId], 'incident.updated', 'Dispatch being rearranged', `${organization.name} could not take ${incident.ref}; it will be assigned again.`, { incidentId: incident.id, status: 'verified' });
    }
    return this.publicAssignment(assignment);
  }

  updateAssignmentStatus(user, id, { status }) {
    if (!PROGRESS.includes(status)) throw badRequest('status must be en_route, arrived, assistance_in_progress or resolved.');
    const assignment = this.ownAssignment(user, id);
    const order = ['accepted', ...PROGRESS];
    const from = order.indexOf(assignment.status);
    if (from < 0 || order.indexOf(status) <= from) {
      throw conflict(`This assignment is ${assignment.status.replaceAll('_', ' ')}; it cannot move to ${status.replaceAll('_', ' ')}.`);
    }
    assignment.status = status;
    const incident = this.incidentById(assignment.incidentId);
    this.moveIncident(incident, status, STATUS_NOTES[status]);
    const organization = this.organizationById(assignment.organizationId);
    this.announce(
      [incident.reporterId, ...this.usersWithRoles(COMMAND_ROLES)],
      'incident.updated',
      STATUS_HEADLINES[status],
      `${incident.ref}: ${organization.name} reports ${status.replaceAll('_', ' ')}.`,
      { incidentId: incident.id, assignmentId: id, status },
    );
    return this.publicAssignment(assignment);
  }

  moveIncident(incident, status, note) {
    incident.status = status;
    incident.updates.push({ id: newId('upd'), toStatus: status, note, createdAt: new Date().toISOString() });
  }

  // ---------- organisations and responder applications ----------

  organizationsPage() {
    return { items: this.organizations, page: 1, pageSize: this.organizations.length, total: this.organizations.length };
  }

  submitApplication(user, { organizationId, category }) {
    if (!isText(organizationId) || !this.organizationById(organizationId)) throw badRequest('Choose a known organisation.');
    if (!RESPONDER_CATEGORIES.includes(category)) throw badRequest('Choose a responder category.');
    const pending = this.applications.some((a) =>
      a.applicantId === user.id && a.organizationId === organizationId && PENDING_APPLICATION_STATES.includes(a.state));
    if (pending) throw conflict('You already have an application with this organisation awaiting review.', 'duplicate_application');
    const application = { id: newId('app'), applicantId: user.id, organizationId, category, state: 'submitted', createdAt: new Date().toISOString() };
    this.applications.push(application);
    const organization = this.organizationById(organizationId);
    this.announce(
      this.usersWithRoles(REVIEWER_ROLES),
      'application.submitted',
      'New responder application',
      `${user.fullName || user.phone || user.email} applied to ${organization.name} as ${category.replaceAll('_', ' ')}.`,
      { applicationId: application.id },
    );
    return this.publicApplication(application);
  }

  myApplications(user) {
    return this.applications.filter((a) => a.applicantId === user.id).map((a) => this.publicApplication(a));
  }

  listApplications(user, query) {
    this.requireReviewer(user);
    const state = query.get('state');
    const items = this.applications
      .filter((a) => !state || a.state === state)
      .map((a) => this.publicApplication(a, { withApplicant: true }));
    return { items, page: 1, pageSize: items.length, total: items.length };
  }

  reviewApplication(user, id, { decision }) {
    this.requireReviewer(user);
    if (decision !== 'approve' && decision !== 'reject') throw badRequest('decision must be approve or reject.');
    const application = this.applications.find((a) => a.id === id);
    if (!application) throw notFound('Application not found.');
    if (!PENDING_APPLICATION_STATES.includes(application.state)) throw conflict(`This application was already ${application.state}.`);
    application.state = decision === 'approve' ? 'approved' : 'rejected';
    application.reviewedBy = user.id;
    const applicant = this.users.find((u) => u.id === application.applicantId);
    const organization = this.organizationById(application.organizationId);
    if (decision === 'approve') {
      if (!applicant.roles.includes('responder')) applicant.roles.push('responder');
      applicant.organizationId = application.organizationId;
    }
    this.announce(
      [applicant.id],
      'application.reviewed',
      decision === 'approve' ? 'Application approved' : 'Application not approved',
      decision === 'approve'
        ? `You are now a verified responder with ${organization.name}.`
        : `${organization.name} did not approve your application.`,
      { applicationId: id, state: application.state },
    );
    return this.publicApplication(application, { withApplicant: true });
  }

  // ---------- notifications ----------

  notificationsPage(user, query) {
    const mine = this.notifications.filter((n) => n.userId === user.id).sort((a, b) => b.createdAt.localeCompare(a.createdAt));
    const page = Math.max(1, Number(query.get('page')) || 1);
    const pageSize = NOTIFICATIONS_PAGE_SIZE;
    const items = mine.slice((page - 1) * pageSize, page * pageSize).map(({ userId: _u, ...n }) => n);
    return { items, page, pageSize, total: mine.length, unread: mine.filter((n) => n.status !== 'read').length };
  }

  markRead(user, id) {
    const notification = this.notifications.find((n) => n.id === id && n.userId === user.id);
    if (!notification) throw notFound('Notification not found.');
    notification.status = 'read';
    return undefined;
  }

  markAllRead(user) {
    for (const n of this.notifications) if (n.userId === user.id) n.status = 'read';
    return undefined;
  }

  // ---------- devices and sessions ----------

  devicesOf(user) {
    return this.devices.filter((d) => d.userId === user.id).map(({ userId: _u, ...d }) => d);
  }

  revokeDevice(user, id) {
    const index = this.devices.findIndex((d) => d.id === id && d.userId === user.id);
    if (index < 0) throw notFound('Device not found.');
    this.devices.splice(index, 1);
    return undefined;
  }

  sessionsOf(user, current) {
    return this.sessions
      .filter((s) => s.userId === user.id && !s.revokedAt)
      .map((s) => ({ id: s.id, userAgent: s.userAgent, createdAt: s.createdAt, current: s.id === current.id }));
  }

  revokeSession(user, id) {
    const session = this.sessions.find((s) => s.id === id && s.userId === user.id && !s.revokedAt);
    if (!session) throw notFound('Session not found.');
    session.revokedAt = new Date().toISOString();
    this.sessionRevoked(session);
    return undefined;
  }
}
