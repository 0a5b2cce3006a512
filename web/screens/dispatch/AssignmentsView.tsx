import type { ApiCatalogue } from '../../core/api/catalogue';
import type { Assignment } from '../../core/api/records';
import { useNewestMessage } from '../../core/load/newestMessage';
import { useAction } from '../../core/load/useAction';
import { useLoad } from '../../core/load/useLoad';
import { Badge, Button, Card, EmptyState, ErrorState, PageHeader, SeverityPalette, StatusPalette } from '../../ui';
import { detailHeading } from '../incidents/incidentFormat';
import { actionsFor, type AssignmentRequest } from './assignmentActions';
import { useTexts } from '../../i18n/LanguageProvider';
import './dispatch.css';
import { RefreshFailedNotice } from '../shared/RefreshFailedNotice';

function send(api: ApiCatalogue, assignmentId: string, request: AssignmentRequest): Promise<unknown> {
  return request.kind === 'respond'
    ? api.respondAssignment(assignmentId, request.accept)
    : api.updateAssignmentStatus(assignmentId, request.status);
}

// A responder's own assignments. Statuses are never changed here: the server's reply after each
// action is the only source of what an assignment is now.
export function AssignmentsView() {
  const t = useTexts();
  // A failed reload keeps the list it held, so the screen does not blank.
  const { data, error: loadError, reload, clearError, ...refresh } = useLoad({
    load: (operations) => operations.myAssignments(),
    remember: 'assignments',
    failureText: t('assignments.loadFailed'),
  });
  const assignments = data ?? [];
  const action = useAction({ failureText: t('assignments.actionFailed') });
  const error = useNewestMessage(loadError, action.error);

  // Any button takes away the message shown, whether a load's or an earlier action's.
  const run = (assignmentId: string, request: AssignmentRequest) => {
    clearError();
    void action.run((operations) => send(operations, assignmentId, request), reload);
  };

  return (
    <div class="screen">
      <PageHeader title={t('dispatch.title')} subtitle={t('assignments.subtitle')} />
      <RefreshFailedNotice loaded={{ ...refresh, reload }} />
      {error && <ErrorState message={error} />}
      {assignments.length === 0 ? (
        !error && <EmptyState title={t('assignments.none')} description={t('assignments.noneHint')} />
      ) : (
        <div class="card-list">
          {assignments.map((assignment) => (
            <AssignmentCard key={assignment.id} assignment={assignment} onAction={(request) => run(assignment.id, request)} />
          ))}
        </div>
      )}
    </div>
  );
}

function AssignmentCard({
  assignment,
  onAction,
}: {
  assignment: Assignment;
  onAction: (request: AssignmentRequest) => void;
}) {
  const t = useTexts();
  const { incident, organization } = assignment;
  const severity = SeverityPalette(incident.severity);
  const status = StatusPalette(assignment.status);
  const actions = actionsFor(assignment.status);
  return (
    <Card class="assignment-card">
      <div class="badge-row dispatch-meta">
        <span class="incident-ref">{incident.ref}</span>
        <Badge tone={severity.tone} kind={t('badge.severity')}>{severity.label}</Badge>
        <Badge tone={status.tone} kind={t('badge.status')}>{status.label}</Badge>
        <Badge tone="muted">{organization.name}</Badge>
      </div>
      <p class="dispatch-title">{detailHeading(incident)}</p>
      {actions.length > 0 && (
        <div class="assignment-actions">
          {actions.map((action) => (
            <Button key={action.label} variant={action.variant} onClick={() => onAction(action.request)}>
              {t(action.label)}
            </Button>
          ))}
        </div>
      )}
    </Card>
  );
}
