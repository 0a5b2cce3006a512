import type { Incident } from '../../core/api/records';

/** What the command list is narrowed to: a text and, when any is chosen, severities and statuses. */
export interface IncidentQuery {
  text: string;
  severities: readonly string[];
  statuses: readonly string[];
}

const list = (value: string | null) => (value ? value.split(',').filter((entry) => entry !== '') : []);

/** The query held by a location's search part: `q`, and comma-separated `severity` and `status`. */
export function readQuery(search: URLSearchParams): IncidentQuery {
  return { text: search.get('q') ?? '', severities: list(search.get('severity')), statuses: list(search.get('status')) };
}

/** The search part that holds `query`; empty members are left out. */
export function writeQuery(query: IncidentQuery): URLSearchParams {
  const search = new URLSearchParams();
  if (query.text !== '') search.set('q', query.text);
  if (query.severities.length > 0) search.set('severity', query.severities.join(','));
  if (query.statuses.length > 0) search.set('status', query.statuses.join(','));
  return search;
}

// The searched members of each incident, lower-cased once per list rather than at every keystroke.
const searchTexts = new WeakMap<Incident, string>();
function searchText(incident: Incident): string {
  let text = searchTexts.get(incident);
  if (text === undefined) {
    text = [incident.ref, incident.title, incident.description, incident.categorySlug]
      .filter((part) => part != null)
      .join('\n')
      .toLowerCase();
    searchTexts.set(incident, text);
  }
  return text;
}

/**
 * The incidents that match every part of the query, in list order. When all of them match, the
 * list itself comes back, so that a keystroke that narrows nothing redraws nothing.
 */
export function filterIncidents(incidents: Incident[], query: IncidentQuery): Incident[] {
  const needle = query.text.trim().toLowerCase();
  const severities = new Set(query.severities);
  const statuses = new Set(query.statuses);
  const matching = incidents.filter(
    (incident) =>
      (severities.size === 0 || severities.has(incident.severity ?? '')) &&
      (statuses.size === 0 || statuses.has(incident.status ?? '')) &&
      (needle === '' || searchText(incident).includes(needle)),
  );
  return matching.length === incidents.length ? incidents : matching;
}
