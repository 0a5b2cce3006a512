import { useState } from 'preact/hooks';
import { ResponderCategories, type ResponderCategory } from '../../core/api/records';
import { useAction } from '../../core/load/useAction';
import { useLoad } from '../../core/load/useLoad';
import { Badge, Button, Card } from '../../ui';
import { categoryLabel } from './categoryLabel';
import { OrganizationSelect } from '../shared/OrganizationSelect';


const isResponderCategory = (value: string): value is ResponderCategory =>
  (ResponderCategories as readonly string[]).includes(value);

// Applying to become a verified responder, and the user's own applications with their state.
export function ApplicationForm() {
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
  const application = useAction({ failureText: 'Submit failed' });
  const error = application.error;
  const [submitted, setSubmitted] = useState(false);

  const submit = () => {
    if (organizationId === '' || !isResponderCategory(category)) {
      application.fail('Choose an organisation and category.');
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
        <h2 class="section-heading">Apply to become a verified responder</h2>
        <label class="field-label" for="responder-organisation">
          Organisation
        </label>
        <OrganizationSelect
          id="responder-organisation"
          class="field-select responder-choice"
          organizations={organizations}
          value={organizationId}
          onChange={setOrganizationId}
        />
        <label class="field-label" for="responder-category">
          Responder category
        </label>
        <select
          id="responder-category"
          class="field-select responder-choice"
          value={category}
          onChange={(event) => setCategory(event.currentTarget.value)}
        >
          <option value="">Select category…</option>
          {ResponderCategories.map((value) => (
            <option key={value} value={value}>
              {categoryLabel(value)}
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
            Application submitted for review.
          </p>
        )}
        <Button onClick={submit}>Submit application</Button>
      </Card>
      <Card class="responder-card">
        <h2 class="section-heading">My applications</h2>
        {applications.length === 0 ? (
          <p class="text-sm text-muted">No applications yet.</p>
        ) : (
          <ul class="responder-applications">
            {applications.map((application) => (
              <li key={application.id} class="responder-application">
                <span class="text-sm">
                  {application.organizationName} · {application.category}
                </span>
                <Badge tone="muted">{application.state}</Badge>
              </li>
            ))}
          </ul>
        )}
      </Card>
    </div>
  );
}
