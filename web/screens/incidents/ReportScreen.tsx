import { useState } from 'preact/hooks';
import { useNavigate } from 'react-router-dom';
import { askConfirmation } from '../../core/host/askConfirmation';
import { useOutbox } from '../../core/outbox/outbox';
import type { IncidentSeverity } from '../../core/api/severity';
import { useAction } from '../../core/load/useAction';
import { useLoad } from '../../core/load/useLoad';
import { Button, Card, PageHeader } from '../../ui';
import { LocationPicker } from './LocationPicker';
import { UseMyLocation } from './UseMyLocation';
import { sendReport } from './sendReport';
import { SEVERITY_CHOICES, SOS_QUESTION, checkReport, type ReportFields } from './reportForm';
import { paths } from '../../app/paths';
import './incidents.css';

const EMPTY_FORM: ReportFields = {
  category: '',
  severity: 'moderate',
  title: '',
  description: '',
  latitude: '',
  longitude: '',
};

// Said in place of the error line when a report that could not be sent waits in the outbox.
export const REPORT_SAVED = 'No connection — your report is saved and will be sent automatically.';
export const SOS_SAVED = 'No connection — your SOS is saved and will be sent automatically.';
export const REPORT_SAVED_FOR_SIGN_IN = 'Your session has ended — your report is saved and will be sent after you sign in again.';
export const SOS_SAVED_FOR_SIGN_IN = 'Your session has ended — your SOS is saved and will be sent after you sign in again.';
/** Said on the incident list when the server took a report but its reply named no incident. */
export const REPORT_SENT = 'Report sent.';

// Reports an emergency at a typed position (the desktop has no position sensor), or sends a
// confirmed SOS; on success the user is taken to the new incident.
export function ReportScreen() {
  const navigate = useNavigate();
  const [fields, setFields] = useState<ReportFields>(EMPTY_FORM);
  const { run, busy, error, fail } = useAction({ failureText: 'Failed to report incident' });
  const [saved, setSaved] = useState<string | null>(null);
  const outbox = useOutbox();

  // Without categories every attempt stops at the category check, so a failure here stays silent;
  // so does a reply that cannot be read as categories.
  const categories =
    useLoad({
      load: (operations) => operations.categories(),
      // An SOS made offline still needs a category to choose.
      remember: 'categories',
      failureText: null,
    }).data ?? [];

  const change = (name: keyof ReportFields) => (event: Event) => {
    const value = (event.currentTarget as HTMLInputElement).value;
    setFields((form) => ({ ...form, [name]: value }));
  };

  const submit = async (sos: boolean) => {
    if (sos && !(await askConfirmation(SOS_QUESTION))) return;
    const check = checkReport(fields, sos);
    setSaved(null);
    if (!check.ok) {
      fail(check.error);
      return;
    }
    await run(
      (api) => sendReport(api, check.body, sos, outbox.keep),
      (outcome) => {
        if ('stored' in outcome) {
          if (outcome.stored) navigate(paths.incident(outcome.stored));
          else navigate(paths.incidents, { state: { notice: REPORT_SENT } });
          return;
        }
        // Emptied, so that pressing again does not keep a second copy.
        setFields(EMPTY_FORM);
        if (outcome.kept === 'retry') setSaved(sos ? SOS_SAVED : REPORT_SAVED);
        else setSaved(sos ? SOS_SAVED_FOR_SIGN_IN : REPORT_SAVED_FOR_SIGN_IN);
      },
    );
  };

  return (
    <div class="screen">
      <PageHeader
        title="Report emergency"
        subtitle="Desktop has no GPS — provide coordinates manually (or use the map page)."
      />
      <Card class="report-card">
        <label class="field-label" for="report-category">
          Category
        </label>
        <select id="report-category" class="field" value={fields.category} onChange={change('category')}>
          <option value="">Select category…</option>
          {categories.map((category) => (
            <option key={category.slug} value={category.slug}>
              {category.labelEn}
            </option>
          ))}
        </select>

        <label class="field-label" for="report-severity">
          Severity
        </label>
        <select
          id="report-severity"
          class="field"
          value={fields.severity}
          onChange={(event) => {
            const severity = event.currentTarget.value as IncidentSeverity;
            setFields((form) => ({ ...form, severity }));
          }}
        >
          {SEVERITY_CHOICES.map((key) => (
            <option key={key} value={key}>
              {key}
            </option>
          ))}
        </select>

        <label class="field-label" for="report-title">
          Title (optional)
        </label>
        <input
          id="report-title"
          class="field"
          type="text"
          placeholder="e.g. Fire at the market"
          value={fields.title}
          onInput={change('title')}
        />

        <label class="field-label" for="report-description">
          Description
        </label>
        <textarea
          id="report-description"
          class="field"
          rows={4}
          placeholder="What is happening?"
          value={fields.description}
          onInput={change('description')}
        />

        <div class="report-position">
          <div>
            <label class="field-label" for="report-latitude">
              Latitude
            </label>
            <input
              id="report-latitude"
              class="field"
              type="text"
              placeholder="-1.2864"
              value={fields.latitude}
              onInput={change('latitude')}
            />
          </div>
          <div>
            <label class="field-label" for="report-longitude">
              Longitude
            </label>
            <input
              id="report-longitude"
              class="field"
              type="text"
              placeholder="36.8172"
              value={fields.longitude}
              onInput={change('longitude')}
            />
          </div>
        </div>

        <LocationPicker
          latitude={fields.latitude}
          longitude={fields.longitude}
          onPick={(latitude, longitude) => setFields((form) => ({ ...form, latitude, longitude }))}
        />
        <UseMyLocation
          latitude={fields.latitude}
          longitude={fields.longitude}
          onPosition={(latitude, longitude) => setFields((form) => ({ ...form, latitude, longitude }))}
        />

        {error && (
          <p class="report-error" role="alert">
            {error}
          </p>
        )}
        {saved && (
          <p class="report-saved" role="status">
            {saved}
          </p>
        )}
        <div class="report-actions">
          <Button variant="primary" disabled={busy} onClick={() => void submit(false)}>
            {busy ? 'Submitting…' : 'Submit report'}
          </Button>
          <Button variant="danger" disabled={busy} onClick={() => void submit(true)}>
            SOS
          </Button>
        </div>
      </Card>
    </div>
  );
}
