import type { AssignmentProgressStatus } from '../../core/api/records';
import type { ButtonVariant } from '../../ui';
import type { TextKey } from '../../i18n/texts';

// What a button sends: a reply to the assignment, or a progress report.
export type AssignmentRequest =
  | { kind: 'respond'; accept: boolean }
  | { kind: 'progress'; status: AssignmentProgressStatus };

export interface AssignmentAction {
  label: TextKey;
  variant: ButtonVariant;
  request: AssignmentRequest;
}

const ACCEPT: AssignmentAction = { label: 'assignments.accept', variant: 'primary', request: { kind: 'respond', accept: true } };
const DECLINE: AssignmentAction = { label: 'assignments.decline', variant: 'secondary', request: { kind: 'respond', accept: false } };
const EN_ROUTE: AssignmentAction = { label: 'assignments.enRoute', variant: 'secondary', request: { kind: 'progress', status: 'en_route' } };
const ARRIVED: AssignmentAction = { label: 'assignments.arrived', variant: 'secondary', request: { kind: 'progress', status: 'arrived' } };
const ASSISTING: AssignmentAction = {
  label: 'assignments.assisting',
  variant: 'secondary',
  request: { kind: 'progress', status: 'assistance_in_progress' },
};
const RESOLVE: AssignmentAction = { label: 'assignments.resolve', variant: 'primary', request: { kind: 'progress', status: 'resolved' } };

// The current status is left out only for "En route" and "Arrived"; "Assisting" may be reported again.
const ACTIONS_BY_STATUS: Record<string, readonly AssignmentAction[]> = {
  assigned: [ACCEPT, DECLINE],
  accepted: [EN_ROUTE, ARRIVED, ASSISTING, RESOLVE],
  en_route: [ARRIVED, ASSISTING, RESOLVE],
  arrived: [EN_ROUTE, ASSISTING, RESOLVE],
  assistance_in_progress: [EN_ROUTE, ARRIVED, ASSISTING, RESOLVE],
};

/** The buttons an assignment in this status offers, in display order; none for a finished one. */
export function actionsFor(status: string): readonly AssignmentAction[] {
  return Object.hasOwn(ACTIONS_BY_STATUS, status) ? ACTIONS_BY_STATUS[status] : [];
}
