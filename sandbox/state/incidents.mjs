// Incidents: reports, evidence, the command centre's counters and list, status changes.
// Methods of SandboxState (state.mjs): `this` is the sandbox's world.
import { createHash } from 'node:crypto';
import { badRequest, forbidden } from '../http.mjs';
import { COMMAND_ROLES, SEVERITIES, OPEN_STATUSES, DISPATCHED_STATUSES, FINISHED_STATUSES, isText, newId, finiteNumber } from './common.mjs';

export const incidentsMethods = {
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
  },

  myIncidents(user) {
    return this.incidents
      .filter((i) => i.reporterId === user.id)
      .sort((a, b) => b.createdAt.localeCompare(a.createdAt))
      .map((i) => this.publicIncident(i));
  },

  incident(user, id) {
    const incident = this.incidentById(id);
    if (!this.canSeeIncident(user, incident)) throw forbidden('You cannot see this incident.');
    return this.publicIncident(incident, { withUpdates: true });
  },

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
  },

  incidentEvidence(user, id) {
    const incident = this.incidentById(id);
    if (!this.canSeeIncident(user, incident)) throw forbidden('You cannot see this incident.');
    return this.evidence.filter((e) => e.incidentId === incident.id);
  },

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
  },

  commandIncidents(user, query) {
    this.requireCommand(user);
    let items = this.incidents;
    for (const name of ['status', 'severity', 'categorySlug']) {
      const wanted = query.get(name === 'categorySlug' ? 'category' : name);
      if (wanted) items = items.filter((i) => i[name] === wanted);
    }
    // A record without a time (a test may seed one) sorts last rather than failing the list.
    items = [...items].sort((a, b) => (b.createdAt ?? '').localeCompare(a.createdAt ?? ''));
    const total = items.length;
    const pageSize = Number(query.get('pageSize'));
    const page = Math.max(1, Number(query.get('page')) || 1);
    if (Number.isInteger(pageSize) && pageSize > 0) items = items.slice((page - 1) * pageSize, page * pageSize);
    return { items: items.map((i) => this.publicIncident(i)), page, pageSize: pageSize > 0 ? pageSize : total, total };
  },

  moveIncident(incident, status, note) {
    incident.status = status;
    incident.updates.push({ id: newId('upd'), toStatus: status, note, createdAt: new Date().toISOString() });
  },
};
