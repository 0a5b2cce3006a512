import type { ComponentChildren } from 'preact';
import { Link } from 'react-router-dom';
import { useLoad, type Loaded } from '../../core/load/useLoad';
import { reportLabel, useOutbox } from '../../core/outbox/outbox';
import { AlertSeverityPalette, Badge, Card, StatusPalette, formatDateTime } from '../../ui';
import { paths } from '../shared/paths';
import { listHeading } from '../incidents/incidentFormat';
import { RefreshFailedNotice } from '../shared/RefreshFailedNotice';
import { useTexts } from '../../i18n/LanguageProvider';
import type { TextKey } from '../../i18n/texts';
import { gravestAlerts, newestReports } from './citizenBlocks';

const SHOWN = 3;

// For a user without a command role: the way to report first, then the alerts in force and their
// own reports. Each block loads, fails and follows live events on its own, under the same names of
// last known data as the alerts screen and the incident list, so that offline they show the same.
export function CitizenDashboard() {
  const t = useTexts();
  return (
    <>
      <div class="dashboard-report">
        <Link to={paths.report} class="button button-primary">
          {t('dashboard.reportEmergency')}
        </Link>
        <p>{t('dashboard.callNow')}</p>
      </div>
      <AlertsInForce />
      <MyReports />
    </>
  );
}

interface BlockProps<T> {
  id: string;
  title: TextKey;
  more: { to: string; text: TextKey };
  loaded: Loaded<T>;
  children: ComponentChildren;
}

// A headed section: its refresh line, its content, or the one line of a load that failed with nothing
// known; a failure stays inside its block.
function Block<T>({ id, title, more, loaded, children }: BlockProps<T>) {
  const t = useTexts();
  return (
    <Card class="dashboard-panel dashboard-block">
      <section aria-labelledby={id}>
        <div class="dashboard-block-head">
          <h2 id={id} class="section-heading">
            {t(title)}
          </h2>
          <Link to={more.to} class="dashboard-more">
            {t(more.text)}
          </Link>
        </div>
        <RefreshFailedNotice loaded={loaded} />
        {loaded.error ? <p class="dashboard-error">{loaded.error}</p> : children}
      </section>
    </Card>
  );
}

function AlertsInForce() {
  const t = useTexts();
  const loaded = useLoad({ load: (api) => api.activeAlerts(), remember: 'alerts', failureText: t('alerts.loadFailed'), live: true });
  const alerts = gravestAlerts(loaded.data ?? [], SHOWN);
  return (
    <Block id="dashboard-alerts" title="dashboard.alerts" more={{ to: paths.alerts, text: 'dashboard.allAlerts' }} loaded={loaded}>
      {loaded.data !== null && alerts.length === 0 && <p class="text-sm text-muted">{t('dashboard.noAlerts')}</p>}
      {alerts.length > 0 && (
        <ul class="urgent-list">
          {alerts.map((alert) => {
          const severity = AlertSeverityPalette(alert.severity);
          return (
            <li key={alert.id} class="badge-row dashboard-alert">
              <Badge tone={severity.tone} kind={t('badge.severity')}>{severity.label}</Badge>
              <span class="dashboard-row-title">{alert.title}</span>
              <p class="text-muted dashboard-alert-body">{alert.body}</p>
            </li>
          );
        })}
        </ul>
      )}
    </Block>
  );
}

function MyReports() {
  const t = useTexts();
  const { waiting, sentCount } = useOutbox();
  // Each waiting report that reaches the server loads the list again, as on the incident list.
  const loaded = useLoad({ load: (api) => api.myIncidents(), remember: 'myIncidents', failureText: t('incidents.loadFailed'), keys: [sentCount], live: true });
  const reports = newestReports(loaded.data ?? [], SHOWN);
  return (
    <Block id="dashboard-reports" title="dashboard.myReports" more={{ to: paths.incidents, text: 'dashboard.allReports' }} loaded={loaded}>
      {loaded.data !== null && waiting.length === 0 && reports.length === 0 && <p class="text-sm text-muted">{t('dashboard.noReports')}</p>}
      {waiting.length + reports.length > 0 && (
        <ul class="urgent-list">
        {waiting.map((entry) => (
          <li key={entry.id} class="badge-row dashboard-report-row">
            <span class="dashboard-row-title">{reportLabel(entry.report)}</span>
            <Badge tone="info">{t('outbox.waiting')}</Badge>
            <span class="text-muted dashboard-time">{formatDateTime(entry.savedAt)}</span>
          </li>
        ))}
        {reports.map((incident) => {
          const status = StatusPalette(incident.status);
          return (
            <li key={incident.id} class="badge-row dashboard-report-row">
              <Link to={paths.incident(incident.id)} class="dashboard-row-title">
                {listHeading(incident)}
              </Link>
              <span class="incident-ref">{incident.ref}</span>
              <Badge tone={status.tone} kind={t('badge.status')}>{status.label}</Badge>
              <span class="text-muted dashboard-time">{formatDateTime(incident.createdAt)}</span>
            </li>
          );
        })}
        </ul>
      )}
    </Block>
  );
}
