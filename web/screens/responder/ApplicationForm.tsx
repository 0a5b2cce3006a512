import { useState } from 'preact/hooks';
import { ResponderCategories, type ResponderCategory } from '../../core/api/records';
import { useAction } from '../../core/load/useAction';
import { useLoad } from '../../core/load/useLoad';
import { Badge, Button, Card } from '../../ui';
import { useTexts } from '../../i18n/LanguageProvider';
import { RefreshFailedNotice } from '../shared/RefreshFailedNotice';
import { OrganizationSelect } from '../shared/OrganizationSelect';
import { codeLabel } from '../../i18n/codeLabels';


const isResponderCategory = (value: string): value is ResponderCategory =>
  (ResponderCategories as readonly string[]).includes(value);

// Applying to become a verified responder, and the user's own applications with their state.
export function ApplicationForm() {
  const t = useTexts();
  // Either list that cannot be loaded, or read, shows as empty, without a message.
  const organizations =
    useLoad({
      load: (operations) => operations.organizations(),
      failureText: null,
    }).data ?? [];
  const applicationList = useLoad({
    load: (operations) => operations.myResponderApplications(),
    failureText: null,
  });
  const applications = applicationList.data ?? [];
  const [organizationId, setOrganizationId] = useState('');
  const [category, setCategory] = useState('');
  const application = useAction({ failureText: t('responder.submitFailed') });
  const error = application.error;
  const [submitted, setSubmitted] = useState(false);

  const submit = () => {
    if (organizationId === '' || !isResponderCategory(category)) {
      application.fail(t('responder.chooseBoth'));
      return;
    }
    // The choices stay as they are, so the same application can be sent again.
    void application.run(
      (operations) => operations.submitResponderApplication({ organizationId, category }),
      () => {
        setSubmitted(true);
        applicationList.reload();
      },
    );
  };

  return (
    <div class="responder-stack">
      <Card class="responder-card">
        <h2 class="section-heading">{t('responder.apply')}</h2>
        <label class="field-label" for="responder-organisation">
          {t('responder.organisation')}
        </label>
        <OrganizationSelect
          id="responder-organisation"
          class="field-select responder-choice"
          organizations={organizations}
          value={organizationId}
          onChange={setOrganizationId}
        />
        <label class="field-label" for="responder-category">
          {t('responder.category')}
        </label>
        <select
          id="responder-category"
          class="field-select responder-choice"
          value={category}
          onChange={(event) => setCategory(event.currentTarget.value)}
        >
          <option value="">{t('responder.selectCategory')}</option>
          {ResponderCategories.map((value) => (
            <option key={value} value={value}>
              {codeLabel('responderCategory', value)}
            </option>
          ))}
        </select>
        {error && (
          <p class="text-sm text-danger responder-message" role="alert">
            {error}
          </p>
        )}
        {submitted && (
          <p class="text-sm text-success responder-message" role="status">
            {t('responder.submitted')}
          </p>
        )}
        <Button onClick={submit}>{t('responder.submit')}</Button>
      </Card>
      <Card class="responder-card">
        <h2 class="section-heading">{t('responder.mine')}</h2>
        <RefreshFailedNotice loaded={applicationList} />
        {applications.length === 0 ? (
          <p class="text-sm text-muted">{t('responder.noneYet')}</p>
        ) : (
          <ul class="responder-applications">
            {applications.map((application) => (
              <li key={application.id} class="responder-application">
                <span class="text-sm">
                  {application.organizationName} · {codeLabel('responderCategory', application.category)}
                </span>
                <Badge tone="muted">{codeLabel('applicationState', application.state)}</Badge>
              </li>
            ))}
          </ul>
        )}
      </Card>
    </div>
  );
}
