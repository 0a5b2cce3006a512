import type { Incident } from '../../core/api/records';
import { SeverityPalette } from '../../ui';
import { paths } from '../shared/paths';
import { listHeading } from '../incidents/incidentFormat';
import { useTexts } from '../../i18n/LanguageProvider';

// The incidents the map shows, as words: a collapsed list after the map, each a link to its
// detail, for those who cannot read the circles.
export function MapIncidentList({ incidents }: { incidents: Incident[] }) {
  const t = useTexts();
  return (
    <details class="map-list">
      <summary>{t('map.listSummary', { count: incidents.length })}</summary>
      <ul>
        {incidents.map((incident) => (
          <li key={incident.id}>
            <a href={`#${paths.incident(incident.id)}`}>
              <span class="incident-ref">{incident.ref}</span> {listHeading(incident)}
              <span class="text-muted">
                {' · '}
                {t('badge.severity')} {SeverityPalette(incident.severity).label}
              </span>
            </a>
          </li>
        ))}
      </ul>
    </details>
  );
}
