import { useEffect, useState } from 'preact/hooks';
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
import { SEVERITY_CHOICES, checkReport, type ReportFields } from './reportForm';
import { paths } from '../../app/paths';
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

// Reports an emergency at a typed position (the desktop has no position sensor), or sends a
// confirmed SOS; on success the user is taken to the new incident.
export function ReportScreen() {
  const t = useTexts();
  const navigate = useNavigate();
  const [fields, setFields] = useState<ReportFields>(EMPTY_FORM);
  const { run, busy, error, fail } = useAction({ failureText: t('report.failed') });
  const [saved, setSaved] = useState<string | null>(null);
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

  const submit = async (sos: boolean) => {
    if (sos && !(await askConfirmation(t('report.sosQuestion')))) return;
    const check = checkReport(fields, sos);
    setSaved(null);
    if (!check.ok) {
      fail(t(check.error));
      return;
    }
    await run(
      (api) => sendReport(api, check.body, sos, outbox.keep),
      (outcome) => {
        if ('stored' in outcome) {
          if (outcome.stored) navigate(paths.incident(outcome.stored));
          else navigate(paths.incidents, { state: { notice: t('report.sent') } });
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
        <select id="report-category" class="field" value={fields.category} onChange={change('category')}>
          <option value="">{t('report.selectCategory')}</option>
          {categories.map((category) => (
            <option key={category.slug} value={category.slug}>
              {category.labelEn ?? category.slug}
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
              {t(`report.severity.${key}`)}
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
