import { IncidentStatuses } from '../../core/api/records';
import { StatusPalette } from '../../ui';
import { SeverityChips, ToggleChips } from '../shared/ToggleChips';
import type { IncidentQuery } from './incidentQuery';

interface IncidentFinderProps {
  query: IncidentQuery;
  onChange: (query: IncidentQuery) => void;
  shown: number;
  loaded: number;
}

// The command list's search field, its severity and status chips, and how many of the loaded
// incidents are shown.
export function IncidentFinder({ query, onChange, shown, loaded }: IncidentFinderProps) {
  return (
    <div class="incident-finder">
      <div class="incident-finder-row">
        <input
          class="field incident-search"
          type="search"
          aria-label="Search incidents"
          placeholder="Reference, title, description or category"
          value={query.text}
          onInput={(event) => onChange({ ...query, text: event.currentTarget.value })}
        />
        <span class="incident-count" aria-live="polite">
          {shown} of {loaded}
        </span>
      </div>
      <SeverityChips chosen={query.severities} onChange={(severities) => onChange({ ...query, severities })} />
      <ToggleChips
        label="Status"
        values={IncidentStatuses}
        labelOf={(status) => StatusPalette(status).label}
        chosen={query.statuses}
        onChange={(statuses) => onChange({ ...query, statuses })}
      />
    </div>
  );
}
