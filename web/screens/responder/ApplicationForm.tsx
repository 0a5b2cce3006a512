import { useCallback, useEffect, useState } from 'preact/hooks';
import { Api } from '../../core/api';
import { useAuth } from '../../core/auth';
import { failureMessage } from '../../core/failure';
import { ResponderCategories, type Organization, type ResponderApplication, type ResponderCategory } from '../../core/records';
import { Badge, Button, Card } from '../../ui';
import { readItems, readList } from '../replyShape';
import { categoryLabel } from './categoryLabel';
import { APPLICATION_SHAPE } from './applicationShape';
import { OrganizationSelect } from '../shared/OrganizationSelect';

const ORGANIZATION_SHAPE = { id: 'text', name: 'text', type: 'text' } as const;

const isResponderCategory = (value: string): value is ResponderCategory =>
  (ResponderCategories as readonly string[]).includes(value);

// Applying to become a verified responder, and the user's own applications with their state.
export function ApplicationForm() {
  const { tokens } = useAuth();
  const token = tokens?.accessToken ?? null;
  const [organizations, setOrganizations] = useState<Organization[]>([]);
  const [organizationId, setOrganizationId] = useState('');
  const [category, setCategory] = useState('');
  const [applications, setApplications] = useState<ResponderApplication[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [submitted, setSubmitted] = useState(false);

  const loadApplications = useCallback(async () => {
    if (!token) return;
    try {
      setApplications(readList<ResponderApplication>(await Api.myResponderApplications(token), APPLICATION_SHAPE));
    } catch {
      setApplications([]);
    }
  }, [token]);

  useEffect(() => {
    if (!token) return;
    void loadApplications();
    Api.organizations(token)
      .then((page) => readItems<Organization>(page, ORGANIZATION_SHAPE))
      .then(setOrganizations, () => setOrganizations([]));
  }, [token, loadApplications]);

  const submit = async () => {
    if (!token || organizationId === '' || !isResponderCategory(category)) {
      setError('Choose an organisation and category.');
      return;
    }
    setError(null);
    try {
      await Api.submitResponderApplication(token, { organizationId, category });
    } catch (failure) {
      setError(failureMessage(failure, 'Submit failed'));
      return;
    }
    // The choices stay as they are, so the same application can be sent again.
    setSubmitted(true);
    await loadApplications();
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
        {error && <p class="text-sm text-danger responder-message">{error}</p>}
        {submitted && <p class="text-sm text-success responder-message">Application submitted for review.</p>}
        <Button onClick={() => void submit()}>Submit application</Button>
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
