import { reportLabel, useOutbox } from '../../core/outbox/outbox';
import { Badge, Button, Card, SeverityPalette, formatDateTime } from '../../ui';
import { useTexts } from '../../i18n/LanguageProvider';

// Reports made on this computer that have not reached the server yet, above the incidents the
// server knows, with the lines that tell the user what became of the others.
export function WaitingReports() {
  const t = useTexts();
  const { waiting, sending, refusals, signInNeeded, cancel } = useOutbox();
  if (waiting.length === 0 && refusals.length === 0) return null;
  return (
    <div class="waiting-reports">
      {refusals.map((refusal) => (
        <p key={refusal.id} class="waiting-refusal" role="alert">
          {t('outbox.refused', { label: refusal.label, message: refusal.message })}
        </p>
      ))}
      {signInNeeded && waiting.length > 0 && (
        <p class="waiting-note" role="status">
          {t('outbox.signInNeeded')}
        </p>
      )}
      {waiting.map((entry) => {
        const severity = SeverityPalette(entry.report.severity);
        return (
          <Card key={entry.id} class="incident-card waiting-card">
            <div class="incident-card-main">
              <div class="badge-row incident-card-badges">
                <Badge tone="info">{t('outbox.waiting')}</Badge>
                <Badge tone={severity.tone} kind={t('badge.severity')}>{severity.label}</Badge>
              </div>
              <div class="incident-card-title">{reportLabel(entry.report)}</div>
              {/* Said as on the form: "waiting" must not read as "sent" to a person in danger. */}
              {entry.sos && <p class="waiting-sos-note">{t(signInNeeded ? 'report.sosSavedForSignIn' : 'report.sosSaved')}</p>}
            </div>
            <div class="waiting-card-end">
              <span class="incident-card-time">{formatDateTime(entry.savedAt)}</span>
              <Button variant="secondary" disabled={sending === entry.id} onClick={() => cancel(entry.id)}>
                {sending === entry.id ? t('outbox.sending') : t('common.cancel')}
              </Button>
            </div>
          </Card>
        );
      })}
    </div>
  );
}
