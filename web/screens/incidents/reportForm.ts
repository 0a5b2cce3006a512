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

export type ReportCheck = { ok: true; body: IncidentReport } | { ok: false; error: TextKey };

// A blank field is refused rather than read as 0: an emergency must never be reported at 0, 0
// because a field was left empty. Otherwise the usual text-to-number reading: surrounding blanks
// ignored, a decimal point, exponents accepted; a decimal comma or infinity is not a position.
export function parseTypedCoordinate(text: string): number | null {
  if (text.trim() === '') return null;
  const value = Number(text);
  return Number.isFinite(value) ? value : null;
}

// Checks in order (category, then position) and builds the request body. An SOS is always
// critical, titled "SOS emergency", whatever severity and title were chosen.
export function checkReport(fields: ReportFields, sos: boolean): ReportCheck {
  const lat = parseTypedCoordinate(fields.latitude);
  const lng = parseTypedCoordinate(fields.longitude);
  if (!fields.category) return { ok: false, error: 'report.chooseCategory' };
  if (lat === null || lng === null) return { ok: false, error: 'report.invalidLocation' };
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
