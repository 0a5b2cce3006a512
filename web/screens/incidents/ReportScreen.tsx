import { useEffect, useRef, useState } from 'preact/hooks';
import { useNavigate } from 'react-router-dom';
import { askConfirmation } from '../../core/host/askConfirmation';
import { useOutbox } from '../../core/outbox/outbox';
import type { IncidentSeverity } from '../../core/api/severity';
import { severityLabel } from '../../ui/severityLabel';
import { useAction } from '../../core/load/useAction';
import { useLoad } from '../../core/load/useLoad';
import { Button, Card, PageHeader } from '../../ui';
import { LocationPicker } from './LocationPicker';
import { UseMyLocation } from './UseMyLocation';
import { sendReport } from './sendReport';
import { SEVERITY_CHOICES, checkReport, type CheckedField, type ReportFields } from './reportForm';
import { categoryName } from './categoryName';
import { paths } from '../shared/paths';
import { arrivalState } from '../shared/arrival';
import { useTexts } from '../../i18n/LanguageProvider';
import './incidents.css';

const EMPTY_FORM: ReportFields = {
  category: '',
  severity: 'moderate',
  title: '',
  description: '',
  latitude: '',
  longitude: '',
};

const ERROR_ID = 'report-error';

// The fields a check names, for the focus: the first of them takes it.
const FIELD_IDS: Record<CheckedField, string> = { category: 'report-category', position: 'report-latitude' };

// Reports an emergency at a typed position (the desktop has no position sensor), or sends a
// confirmed SOS; on success the user is taken to the new incident, whose heading takes the focus.
export function ReportScreen() {
  const t = useTexts();
  const navigate = useNavigate();
  const [fields, setFields] = useState<ReportFields>(EMPTY_FORM);
  const { run, busy, error, fail } = useAction({ failureText: t('report.failed') });
  const [saved, setSaved] = useState<string | null>(null);
  const [invalid, setInvalid] = useState<CheckedField[]>([]);
  const savedLine = useRef<HTMLParagraphElement>(null);
  // A report kept to be sent later is the result: its line takes the focus, so that it is heard.
  useEffect(() => {
    if (saved) savedLine.current?.focus();
  }, [saved]);
  const outbox = useOutbox();
  // The engine's software renderer takes about 120 ms to blur the shadow of a card this tall: the
  // form is on screen first, and the shadow follows once it has been painted.
  const [painted, setPainted] = useState(false);
  useEffect(() => setPainted(true), []);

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

  // Checked first, so that an SOS is confirmed only when it can be sent.
  const submit = async (sos: boolean) => {
    const check = checkReport(fields, sos);
    setSaved(null);
    setInvalid(check.ok ? [] : check.fields);
    if (!check.ok) {
      fail(t(check.error));
      document.getElementById(FIELD_IDS[check.fields[0]])?.focus();
      return;
    }
    const sosTexts = { title: t('confirm.sosTitle'), okLabel: t('confirm.sosSend'), cancelLabel: t('confirm.sosKeep') };
    if (sos && !(await askConfirmation(t('report.sosQuestion'), sosTexts))) return;
    await run(
      (api) => sendReport(api, check.body, sos, outbox.keep),
      (outcome) => {
        if ('stored' in outcome) {
          if (outcome.stored) navigate(paths.incident(outcome.stored), { state: arrivalState });
          else navigate(paths.incidents, { state: { ...arrivalState, notice: t('report.sent') } });
          return;
        }
        // Emptied, so that pressing again does not keep a second copy. Said in place of the error
        // line while the report waits in the outbox.
        setFields(EMPTY_FORM);
        if (outcome.kept === 'retry') setSaved(sos ? t('report.sosSaved') : t('report.saved'));
        else setSaved(sos ? t('report.sosSavedForSignIn') : t('report.savedForSignIn'));
      },
    );
  };

  // Required fields say so; the ones the last check named are invalid and described by its message.
  const checked = (name: CheckedField) => ({
    'aria-required': true,
    ...(invalid.includes(name) && error ? { 'aria-invalid': true, 'aria-describedby': ERROR_ID } : {}),
  });

  return (
    <div class="screen">
      <PageHeader
        title={t('report.title')}
        subtitle={t('report.subtitle')}
      />
      <Card class={painted ? 'report-card' : 'report-card card-unshadowed'}>
        <label class="field-label" for="report-category">
          {t('report.category')}
        </label>
        <select id="report-category" class="field" value={fields.category} onChange={change('category')} {...checked('category')}>
          <option value="">{t('report.selectCategory')}</option>
          {categories.map((category) => (
            <option key={category.slug} value={category.slug}>
              {categoryName(category)}
            </option>
          ))}
        </select>

        <label class="field-label" for="report-severity">
          {t('report.severity')}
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
              {severityLabel(key)}
            </option>
          ))}
        </select>

        <label class="field-label" for="report-title">
          {t('report.titleLabel')}
        </label>
        <input
          id="report-title"
          class="field"
          type="text"
          placeholder={t('report.titlePlaceholder')}
          value={fields.title}
          onInput={change('title')}
        />

        <label class="field-label" for="report-description">
          {t('report.description')}
        </label>
        <textarea
          id="report-description"
          class="field"
          rows={4}
          placeholder={t('report.descriptionPlaceholder')}
          value={fields.description}
          onInput={change('description')}
        />

        <div class="report-position">
          <div>
            <label class="field-label" for="report-latitude">
              {t('report.latitude')}
            </label>
            <input
              id="report-latitude"
              class="field"
              type="text"
              placeholder="-1.2864"
              value={fields.latitude}
              {...checked('position')}
              onInput={change('latitude')}
            />
          </div>
          <div>
            <label class="field-label" for="report-longitude">
              {t('report.longitude')}
            </label>
            <input
              id="report-longitude"
              class="field"
              type="text"
              placeholder="36.8172"
              value={fields.longitude}
              {...checked('position')}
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
          <p id={ERROR_ID} class="report-error" role="alert">
            {error}
          </p>
        )}
        {saved && (
          <p ref={savedLine} class="report-saved" role="status" tabIndex={-1}>
            {saved}
          </p>
        )}
        <div class="report-actions">
          <Button variant="primary" disabled={busy} onClick={() => void submit(false)}>
            {busy ? t('report.submitting') : t('report.submit')}
          </Button>
          <Button variant="danger" disabled={busy} onClick={() => void submit(true)}>
            {t('report.sos')}
          </Button>
        </div>
      </Card>
    </div>
  );
}
