import type { Alert } from '../../core/api/records';
import { useLoad } from '../../core/load/useLoad';
import { AlertSeverityPalette, Badge, Card, EmptyState, LoadedView, PageHeader } from '../../ui';
import { useTexts } from '../../i18n/LanguageProvider';
import './alerts.css';
import { RefreshFailedNotice } from '../shared/RefreshFailedNotice';
import { LeftOutNotice } from '../shared/LeftOutNotice';

function AlertCard({ alert }: { alert: Alert }) {
  useTexts();
  const severity = AlertSeverityPalette(alert.severity);
  return (
    <Card class="alert-card">
      <div class="badge-row">
        <Badge tone={severity.tone}>{severity.label}</Badge>
        <Badge tone="muted">{alert.category}</Badge>
      </div>
      {(alert.title || alert.category) && <h2 class="alert-title">{alert.title || alert.category}</h2>}
      {alert.body && <p class="alert-body">{alert.body}</p>}
      {alert.instructions ? <p class="alert-instructions">{alert.instructions}</p> : null}
    </Card>
  );
}

/** The public safety alerts the server targets at this user, read-only. */
export function AlertsScreen() {
  const t = useTexts();
  const { data, loading, error, ...refresh } = useLoad({
    load: (api) => api.activeAlerts(),
    remember: 'alerts',
    failureText: t('alerts.loadFailed'),
  });
  const alerts = data ?? [];

  return (
    <div class="screen">
      <PageHeader title={t('alerts.title')} subtitle={t('alerts.subtitle')} />
      <RefreshFailedNotice loaded={refresh} />
      <LeftOutNotice list={data} text="leftOut.alerts" />
      <LoadedView loading={loading} error={error} isEmpty={alerts.length === 0} empty={<EmptyState title={t('alerts.none')} />}>
        <div class="card-list">
          {alerts.map((alert) => (
            <AlertCard key={alert.id} alert={alert} />
          ))}
        </div>
      </LoadedView>
    </div>
  );
}
