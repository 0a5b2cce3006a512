import { memo } from 'preact/compat';
import type { Incident } from '../../core/api/records';
import { Badge, Card, SeverityPalette, StatusPalette, formatDateTime } from '../../ui';
import { paths } from '../shared/paths';
import { Highlight } from './Highlight';
import { listHeading } from './incidentFormat';
import { useTexts } from '../../i18n/LanguageProvider';

interface IncidentCardProps {
  incident: Incident;
  // The router's prefix of a location ("#" in the page), put before the detail's path.
  hrefPrefix: string;
  // The searched text, marked where it occurs in the reference and the title.
  term: string;
}

// One row of the list: a link to the incident's detail. A plain link rather than the router's
// link component, whose per-link work dominates with thousands of cards; the router follows the
// location change all the same. Memoised: a live event redraws the screen, and unchanged cards
// must not be redrawn with it.
export const IncidentCard = memo(function IncidentCard({ incident, hrefPrefix, term }: IncidentCardProps) {
  // Its badges are in the current language; a change of language redraws it.
  const t = useTexts();
  const severity = SeverityPalette(incident.severity);
  const status = StatusPalette(incident.status);
  return (
    <a class="incident-card-link" href={hrefPrefix + paths.incident(incident.id)}>
      <Card class="incident-card">
        <div class="incident-card-main">
          <div class="badge-row incident-card-badges">
            <span class="incident-ref">
              <Highlight text={incident.ref} term={term} />
            </span>
            <Badge tone={severity.tone} kind={t('badge.severity')}>{severity.label}</Badge>
            <Badge tone={status.tone} kind={t('badge.status')}>{status.label}</Badge>
          </div>
          <div class="incident-card-title">
            <Highlight text={listHeading(incident)} term={term} />
          </div>
        </div>
        <div class="incident-card-time">{formatDateTime(incident.createdAt)}</div>
      </Card>
    </a>
  );
});
