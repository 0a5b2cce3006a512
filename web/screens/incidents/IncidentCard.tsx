import { Link } from 'react-router-dom';
import type { Incident } from '../../core/records';
import { Badge, Card, SeverityPalette, StatusPalette, formatDateTime } from '../../ui';
import { listHeading } from './incidentFormat';

// One row of the list: a link to the incident's detail.
export function IncidentCard({ incident }: { incident: Incident }) {
  const severity = SeverityPalette(incident.severity);
  const status = StatusPalette(incident.status);
  return (
    <Link class="incident-card-link" to={`/incidents/${encodeURIComponent(incident.id)}`}>
      <Card class="incident-card">
        <div class="incident-card-main">
          <div class="badge-row incident-card-badges">
            <span class="incident-ref">{incident.ref}</span>
            <Badge tone={severity.tone}>{severity.label}</Badge>
            <Badge tone={status.tone}>{status.label}</Badge>
          </div>
          <div class="incident-card-title">{listHeading(incident)}</div>
        </div>
        <div class="incident-card-time">{formatDateTime(incident.createdAt)}</div>
      </Card>
    </Link>
  );
}
