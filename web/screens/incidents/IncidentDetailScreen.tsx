import { useParams } from 'react-router-dom';
import { Badge, Card, ErrorState, LoadingState, PageHeader, SeverityPalette, StatusPalette, formatDateTime, useScreenTitle } from '../../ui';
import { EvidenceCard } from './EvidenceCard';
import { TimelineCard } from './TimelineCard';
import { coordinatesText, detailHeading } from './incidentFormat';
import { useEvidenceUpload } from './useEvidenceUpload';
import { useIncidentDetail } from './useIncidentDetail';
import { useCategoryLabel } from './useCategoryLabel';
import { useTexts } from '../../i18n/LanguageProvider';
import './incidents.css';
import { RefreshFailedNotice } from '../shared/RefreshFailedNotice';

// One incident: badges, description, position, evidence (with uploads) and the status timeline.
// It does not follow live events.
export function IncidentDetailScreen() {
  const t = useTexts();
  const { id } = useParams();
  const detail = useIncidentDetail(id);
  const { incident, evidence, error: loadError, reload, clearError } = detail;
  const transfer = useEvidenceUpload(id, reload);
  const categoryLabel = useCategoryLabel();
  // The next attempt takes away the message shown, whether an upload's or a reload's.
  const upload = { ...transfer, start: (file: File) => (clearError(), transfer.start(file)) };
  const error = upload.error ?? loadError;
  useScreenTitle(incident?.ref || t('nav.incidents'));

  if (!incident) {
    return <div class="screen">{error ? <ErrorState message={error} /> : <LoadingState />}</div>;
  }
  const severity = SeverityPalette(incident.severity);
  const status = StatusPalette(incident.status);
  return (
    <div class="screen">
      <PageHeader title={detailHeading(incident)} subtitle={incident.ref} />
      <RefreshFailedNotice loaded={detail} />
      {error && <ErrorState message={error} />}
      <div class="badge-row incident-badges">
        <Badge tone={severity.tone} kind={t('badge.severity')}>{severity.label}</Badge>
        <Badge tone={status.tone} kind={t('badge.status')}>{status.label}</Badge>
        <Badge tone="muted" kind={t('badge.category')}>
          {categoryLabel(incident.categorySlug)}
        </Badge>
      </div>
      {incident.description && <p class="incident-description">{incident.description}</p>}
      <div class="incident-panels">
        <Card class="incident-panel">
          <h2 class="section-heading">{t('incident.location')}</h2>
          <p class="text-sm text-muted">{coordinatesText(incident)}</p>
          {formatDateTime(incident.createdAt) && (
            <p class="text-sm text-muted incident-reported">{t('incident.reported', { time: formatDateTime(incident.createdAt) })}</p>
          )}
        </Card>
        <EvidenceCard evidence={evidence} upload={upload} />
      </div>
      <TimelineCard updates={incident.updates} />
    </div>
  );
}
