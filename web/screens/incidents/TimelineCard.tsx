import type { IncidentUpdate } from '../../core/api/records';
import { Card, StatusPalette, formatDateTime } from '../../ui';
import { useTexts } from '../../i18n/LanguageProvider';

// The incident's status changes in the order the server sent them.
export function TimelineCard({ updates }: { updates: IncidentUpdate[] }) {
  const t = useTexts();
  return (
    <Card class="incident-panel">
      <h2 class="section-heading">{t('incident.timeline')}</h2>
      {updates.length === 0 ? (
        <p class="text-sm text-muted">{t('incident.noUpdates')}</p>
      ) : (
        <ol class="timeline">
          {updates.map((update) => (
            <li key={update.id} class="timeline-entry">
              <span class="timeline-dot" aria-hidden="true" />
              <div>
                <div class="timeline-status">{StatusPalette(update.toStatus).label}</div>
                {update.note && <div class="text-muted">{update.note}</div>}
                <div class="text-xs text-muted">{formatDateTime(update.createdAt)}</div>
              </div>
            </li>
          ))}
        </ol>
      )}
    </Card>
  );
}
