// Organisations and responder applications.
// Methods of SandboxState (state.mjs): `this` is the sandbox's world.
import { badRequest, conflict, notFound } from '../http.mjs';
import { REVIEWER_ROLES, RESPONDER_CATEGORIES, PENDING_APPLICATION_STATES, isText, newId } from './common.mjs';

export const applicationsMethods = {
  organizationsPage() {
    return { items: this.organizations, page: 1, pageSize: this.organizations.length, total: this.organizations.length };
  },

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
  },

  myApplications(user) {
    return this.applications.filter((a) => a.applicantId === user.id).map((a) => this.publicApplication(a));
  },

  listApplications(user, query) {
    this.requireReviewer(user);
    const state = query.get('state');
    const items = this.applications
      .filter((a) => !state || a.state === state)
      .map((a) => this.publicApplication(a, { withApplicant: true }));
    return { items, page: 1, pageSize: items.length, total: items.length };
  },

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
  },
};
