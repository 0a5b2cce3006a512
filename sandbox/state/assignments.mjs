// Assignments: dispatching incidents to organisations, and the responders' replies and progress.
// Methods of SandboxState (state.mjs): `this` is the sandbox's world.
import { badRequest, conflict, forbidden, notFound } from '../http.mjs';
import { COMMAND_ROLES, PROGRESS, OPEN_STATUSES, STATUS_NOTES, STATUS_HEADLINES, isText, newId } from './common.mjs';

export const assignmentsMethods = {
  eligibleOrganizations(user, incidentId) {
    this.requireCommand(user);
    const incident = this.incidentById(incidentId);
    const handling = this.organizations.filter((o) => o.handles.includes(incident.categorySlug));
    return handling.length > 0 ? handling : this.organizations;
  },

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
  },

  myAssignments(user) {
    if (!user.organizationId) return [];
    return this.assignments
      .filter((a) => a.organizationId === user.organizationId)
      .sort((a, b) => b.createdAt.localeCompare(a.createdAt))
      .map((a) => this.publicAssignment(a));
  },

  ownAssignment(user, id) {
    const assignment = this.assignments.find((a) => a.id === id);
    if (!assignment) throw notFound('Assignment not found.');
    if (assignment.organizationId !== user.organizationId) throw forbidden('This assignment belongs to another organisation.');
    return assignment;
  },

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
  },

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
  },
};
