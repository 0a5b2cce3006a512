import { useEffect, useState } from 'preact/hooks';
import { Api } from '../../core/api';
import { useAuth } from '../../core/auth';
import { failureMessage } from '../../core/failure';
import type { Alert } from '../../core/records';
import { AlertSeverityPalette, Badge, Card, EmptyState, ErrorState, LoadingState, PageHeader } from '../../ui';
import { readList } from '../replyShape';
import './alerts.css';

function AlertCard({ alert }: { alert: Alert }) {
  const severity = AlertSeverityPalette(alert.severity);
  return (
    <Card class="alert-card">
      <div class="badge-row">
        <Badge tone={severity.tone}>{severity.label}</Badge>
        <Badge tone="muted">{alert.category}</Badge>
      </div>
      <h2 class="alert-title">{alert.title}</h2>
      <p class="alert-body">{alert.body}</p>
      {alert.instructions ? <p class="alert-instructions">{alert.instructions}</p> : null}
    </Card>
  );
}

/** The public safety alerts the server targets at this user, read-only. */
export function AlertsScreen() {
  const { tokens } = useAuth();
  const token = tokens?.accessToken;
  const [alerts, setAlerts] = useState<Alert[]>([]);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!token) return;
    let current = true;
    setLoading(true);
    Api.activeAlerts(token)
      .then((reply) => readList<Alert>(reply, { id: 'text' }))
      .then(
        (reply) => {
          if (!current) return;
          setAlerts(reply);
          setLoading(false);
        },
        (failure: unknown) => {
          if (!current) return;
          setError(failureMessage(failure, 'Failed to load alerts'));
          setLoading(false);
        },
      );
    return () => {
      current = false;
    };
  }, [token]);

  let content;
  if (loading) content = <LoadingState />;
  else if (error) content = <ErrorState message={error} />;
  else if (alerts.length === 0) content = <EmptyState title="No active alerts" />;
  else
    content = (
      <div class="card-list">
        {alerts.map((alert) => (
          <AlertCard key={alert.id} alert={alert} />
        ))}
      </div>
    );

  return (
    <div class="screen">
      <PageHeader title="Alerts" subtitle="Geo-targeted public safety alerts" />
      {content}
    </div>
  );
}
