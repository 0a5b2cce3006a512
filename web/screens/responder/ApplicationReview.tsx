import { useCallback, useEffect, useState } from 'preact/hooks';
import { Api } from '../../core/api';
import { useAuth } from '../../core/auth';
import { PendingApplicationStates, type ResponderApplication, type ReviewDecision } from '../../core/records';
import { Badge, Button, Card, EmptyState, LoadingState } from '../../ui';
import { readItems } from '../replyShape';
import { APPLICATION_SHAPE } from './applicationShape';

// Every application the server lists to a reviewer, with a decision on those still open. States are
// never changed here: the list is reloaded after each decision, whatever its outcome.
export function ApplicationReview() {
  const { tokens } = useAuth();
  const token = tokens?.accessToken ?? null;
  const [applications, setApplications] = useState<ResponderApplication[]>([]);
  const [loading, setLoading] = useState(true);

  const load = useCallback(async () => {
    if (!token) return;
    setLoading(true);
    try {
      setApplications(readItems<ResponderApplication>(await Api.listResponderApplications(token), APPLICATION_SHAPE));
    } catch {
      setApplications([]);
    }
    setLoading(false);
  }, [token]);

  useEffect(() => {
    void load();
  }, [load]);

  const decide = async (id: string, decision: ReviewDecision) => {
    if (!token) return;
    try {
      await Api.reviewResponderApplication(token, id, { decision });
    } catch {
      // A refused decision shows as the state the server keeps, after the reload below.
    }
    await load();
  };

  if (loading) return <LoadingState />;
  if (applications.length === 0) return <EmptyState title="No applications to review" />;
  return (
    <div class="card-list">
      {applications.map((application) => (
        <Card key={application.id} class="review-card">
          <div>
            <p class="review-applicant">{application.applicant?.fullName}</p>
            <p class="text-sm text-muted">
              {application.organizationName} · {application.category}
            </p>
          </div>
          <div class="review-actions">
            <Badge tone="muted">{application.state}</Badge>
            {PendingApplicationStates.includes(application.state) && (
              <>
                <Button onClick={() => void decide(application.id, 'approve')}>Approve</Button>
                <Button variant="secondary" onClick={() => void decide(application.id, 'reject')}>
                  Reject
                </Button>
              </>
            )}
          </div>
        </Card>
      ))}
    </div>
  );
}
