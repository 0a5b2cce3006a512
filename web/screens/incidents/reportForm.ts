import type { IncidentReport } from '../../core/api/records';
import { IncidentSeverities, type IncidentSeverity } from '../../core/api/severity';
import type { TextKey } from '../../i18n/texts';

export const SEVERITY_CHOICES = IncidentSeverities;

// Sent to the server as the title, the same in every language: dispatchers read it.
export const SOS_TITLE = 'SOS emergency';

export interface ReportFields {
  category: string;
  severity: IncidentSeverity;
  title: string;
  description: string;
  latitude: string;
  longitude: string;
}

/** The fields a failed check is about, marked invalid on the form. */
export type CheckedField = 'category' | 'position';

export type ReportCheck = { ok: true; body: IncidentReport } | { ok: false; error: TextKey; fields: CheckedField[] };

// A blank field is refused rather than read as 0: an emergency must never be reported at 0, 0
// because a field was left empty. Otherwise the usual text-to-number reading: surrounding blanks
// ignored, a decimal point, exponents accepted; a decimal comma or infinity is not a position.
export function readCoordinate(text: string): number | null {
  if (text.trim() === '') return null;
  const value = Number(text);
  return Number.isFinite(value) ? value : null;
}

// Checks the category and the position and builds the request body. A report names its first
// fault (the category, then the position); an SOS names everything it needs at once, since it is
// checked before its confirmation. An SOS is always critical, titled "SOS emergency", whatever
// severity and title were chosen.
export function checkReport(fields: ReportFields, sos: boolean): ReportCheck {
  const lat = readCoordinate(fields.latitude);
  const lng = readCoordinate(fields.longitude);
  const faults: CheckedField[] = [];
  if (!fields.category) faults.push('category');
  if (lat === null || lng === null) faults.push('position');
  if (sos && faults.length > 0) return { ok: false, error: 'report.sosNeeds', fields: faults };
  if (faults[0] === 'category') return { ok: false, error: 'report.chooseCategory', fields: ['category'] };
  if (lat === null || lng === null) return { ok: false, error: 'report.invalidLocation', fields: ['position'] };
  const body: IncidentReport = {
    category: fields.category,
    severity: sos ? 'critical' : fields.severity,
    description: fields.description,
    lat,
    lng,
  };
  if (sos) body.title = SOS_TITLE;
  else if (fields.title !== '') body.title = fields.title;
  return { ok: true, body };
}
