import { IncidentStatuses } from '../../core/api/records';
import { StatusPalette, formatCount } from '../../ui';
import { SeverityChips, ToggleChips } from '../shared/ToggleChips';
import type { IncidentQuery } from './incidentQuery';
import { useTexts } from '../../i18n/LanguageProvider';

interface IncidentFinderProps {
  query: IncidentQuery;
  onChange: (query: IncidentQuery) => void;
  shown: number;
  loaded: number;
}

// The command list's search field, its severity and status chips, and how many of the loaded
// incidents are shown.
export function IncidentFinder({ query, onChange, shown, loaded }: IncidentFinderProps) {
  const t = useTexts();
  return (
    <div class="incident-finder">
      <div class="incident-finder-row">
        <input
          class="field incident-search"
          type="search"
          aria-label={t('incidents.search')}
          placeholder={t('incidents.searchPlaceholder')}
          value={query.text}
          onInput={(event) => onChange({ ...query, text: event.currentTarget.value })}
        />
        <span class="incident-count" aria-live="polite">
          {t('incidents.count', { shown: formatCount(shown), loaded: formatCount(loaded) })}
        </span>
      </div>
      <SeverityChips chosen={query.severities} onChange={(severities) => onChange({ ...query, severities })} />
      <ToggleChips
        label={t('filter.status')}
        values={IncidentStatuses}
        labelOf={(status) => StatusPalette(status).label}
        chosen={query.statuses}
        onChange={(statuses) => onChange({ ...query, statuses })}
      />
    </div>
  );
}
