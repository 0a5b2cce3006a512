import { useCallback, useEffect, useState } from 'preact/hooks';
import { Api } from '../../core/api';
import { useAuth } from '../../core/auth';
import { failureMessage } from '../../core/failure';
import type { Assignment } from '../../core/records';
import { Badge, Button, Card, EmptyState, ErrorState, PageHeader, SeverityPalette, StatusPalette } from '../../ui';
import { actionsFor, type AssignmentRequest } from './assignmentActions';
import { readList } from '../replyShape';
import './dispatch.css';

function send(token: string, assignmentId: string, request: AssignmentRequest): Promise<unknown> {
  return request.kind === 'respond'
    ? Api.respondAssignment(token, assignmentId, request.accept)
    : Api.updateAssignmentStatus(token, assignmentId, request.status);
}

// A responder's own assignments. Statuses are never changed here: the server's reply after each
// action is the only source of what an assignment is now.
export function AssignmentsView() {
  const { tokens } = useAuth();
  const token = tokens?.accessToken ?? null;
  const [assignments, setAssignments] = useState<Assignment[]>([]);
  const [error, setError] = useState<string | null>(null);

  const load = useCallback(async () => {
    if (!token) return;
    try {
      setAssignments(readList<Assignment>(await Api.myAssignments(token), { id: 'text', incident: 'record', organization: 'record' }));
    } catch (failure) {
      // The list keeps what it held, so a failed reload does not blank the screen.
      setError(failureMessage(failure, 'Failed to load assignments'));
    }
  }, [token]);

  useEffect(() => {
    void load();
  }, [load]);

  const run = async (assignmentId: string, request: AssignmentRequest) => {
    if (!token) return;
    setError(null);
    try {
      await send(token, assignmentId, request);
    } catch (failure) {
      setError(failureMessage(failure, 'Action failed'));
      return;
    }
    await load();
  };

  return (
    <div class="screen">
      <PageHeader title="Dispatch" subtitle="Your responder assignments" />
      {error && <ErrorState message={error} />}
      {assignments.length === 0 ? (
        !error && <EmptyState title="No assignments" description="You have no active dispatch assignments." />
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
  const { incident, organization } = assignment;
  const severity = SeverityPalette(incident.severity);
  const status = StatusPalette(assignment.status);
  const actions = actionsFor(assignment.status);
  return (
    <Card class="assignment-card">
      <div class="badge-row dispatch-meta">
        <span class="incident-ref">{incident.ref}</span>
        <Badge tone={severity.tone}>{severity.label}</Badge>
        <Badge tone={status.tone}>{status.label}</Badge>
        <Badge tone="muted">{organization.name}</Badge>
      </div>
      <p class="dispatch-title">{incident.title || incident.ref}</p>
      {actions.length > 0 && (
        <div class="assignment-actions">
          {actions.map((action) => (
            <Button key={action.label} variant={action.variant} onClick={() => onAction(action.request)}>
              {action.label}
            </Button>
          ))}
        </div>
      )}
    </Card>
  );
}
