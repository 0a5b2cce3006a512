import { useAuth } from '../../core/session/auth';
import { hasReviewerRole } from '../../core/session/roles';
import { PageHeader } from '../../ui';
import { ApplicationForm } from './ApplicationForm';
import { ApplicationReview } from './ApplicationReview';
import { useTexts } from '../../i18n/LanguageProvider';
import './responder.css';

// Reviewers decide on applications and never see the form; everyone else applies. Decided on every
// render so that a changed profile changes the view at once.
export function ResponderScreen() {
  const t = useTexts();
  const { me } = useAuth();
  const reviewer = hasReviewerRole(me?.user.roles);
  return (
    <div class="screen">
      <PageHeader title={t('responder.title')} subtitle={reviewer ? t('responder.reviewSubtitle') : t('responder.onboardingSubtitle')} />
      {reviewer ? <ApplicationReview /> : <ApplicationForm />}
    </div>
  );
}
