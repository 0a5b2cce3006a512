import { PendingApplicationStates, type ReviewDecision } from '../../core/api/records';
import { useAction } from '../../core/load/useAction';
import { useLoad } from '../../core/load/useLoad';
import { Badge, Button, Card, EmptyState, LoadingState } from '../../ui';
import { useTexts } from '../../i18n/LanguageProvider';
import { RefreshFailedNotice } from '../shared/RefreshFailedNotice';
import { codeLabel } from '../../i18n/codeLabels';

// Every application the server lists to a reviewer, with a decision on those still open. States are
// never changed here: the list is reloaded after each decision, whatever its outcome.
export function ApplicationReview() {
  const t = useTexts();
  // A list that cannot be loaded, or read, shows as the empty state, without a message.
  const list = useLoad({
    load: (operations) => operations.listResponderApplications(),
    failureText: null,
  });
  const { data, loading, reload } = list;
  const applications = data ?? [];

  // A refused decision shows as the state the server keeps, after the reload; no message.
  const review = useAction({ failureText: t('responder.reviewFailed') });
  const decide = (id: string, decision: ReviewDecision) => {
    void review.run((operations) => operations.reviewResponderApplication(id, { decision })).then(reload);
  };

  if (loading) return <LoadingState />;
  if (applications.length === 0) return <EmptyState title={t('responder.noneToReview')} />;
  return (
    <>
      <RefreshFailedNotice loaded={list} />
      <div class="card-list">
        {applications.map((application) => (
          <Card key={application.id} class="review-card">
            <div>
              <p class="review-applicant">{application.applicant?.fullName}</p>
              <p class="text-sm text-muted">
                {application.organizationName} · {codeLabel('responderCategory', application.category)}
              </p>
            </div>
            <div class="review-actions">
              <Badge tone="muted">{codeLabel('applicationState', application.state)}</Badge>
              {PendingApplicationStates.includes(application.state) && (
              <>
                  <Button onClick={() => decide(application.id, 'approve')}>{t('responder.approve')}</Button>
                  <Button variant="secondary" onClick={() => decide(application.id, 'reject')}>
                    {t('responder.reject')}
                  </Button>
              </>
            )}
          </div>
        </Card>
      ))}
    </div>
    </>
  );
}
