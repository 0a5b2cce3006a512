import { useLoad } from '../../core/load/useLoad';
import { Badge, Card, SeverityPalette } from '../../ui';
import { paths } from '../shared/paths';
import { useMinuteClock, waitingText } from '../shared/waiting';
import { listHeading } from '../incidents/incidentFormat';
import { SeverityChart } from './SeverityChart';
import { newestUrgent, openBySeverity } from './urgentIncidents';
import { RefreshFailedNotice } from '../shared/RefreshFailedNotice';
import { useTexts } from '../../i18n/LanguageProvider';

const SHOWN = 5;

// For command users, under the counters: the newest critical and extreme incidents still open, and
// the open incidents by severity, from one command list that follows live events. Should that list
// fail, only this block stays away.
export function UrgentIncidents() {
  const t = useTexts();
  const { data, ...refresh } = useLoad({
    load: (api) => api.commandIncidents(),
    failureText: null,
    live: true,
  });
  const now = useMinuteClock();
  if (data === null) return null;
  const urgent = newestUrgent(data, SHOWN);
  return (
    <div class="dashboard-urgent">
      <RefreshFailedNotice loaded={refresh} />
      <Card class="dashboard-panel">
        <h2 class="section-heading">{t('dashboard.newestCritical')}</h2>
        {urgent.length === 0 ? (
          <p class="text-sm text-muted">{t('dashboard.noCritical')}</p>
        ) : (
          <ul class="urgent-list">
            {urgent.map((incident) => {
              const severity = SeverityPalette(incident.severity);
              return (
                <li key={incident.id} class="urgent-row">
                  <a class="urgent-link" href={`#${paths.incident(incident.id)}`}>
                    <span class="incident-ref">{incident.ref}</span>
                    <Badge tone={severity.tone} kind={t('badge.severity')}>{severity.label}</Badge>
                    <span class="urgent-title">{listHeading(incident)}</span>
                  </a>
                  <span class="urgent-waiting">{waitingText(incident.createdAt, now)}</span>
                </li>
              );
            })}
          </ul>
        )}
      </Card>
      <Card class="dashboard-panel">
        <h2 class="section-heading">{t('dashboard.bySeverity')}</h2>
        <SeverityChart rows={openBySeverity(data)} />
      </Card>
    </div>
  );
}
