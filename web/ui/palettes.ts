import { severityLabel } from './severityLabel';
import { t } from '../i18n/language';
import type { TextKey } from '../i18n/texts';
import type { BadgeTone } from './Badge';

export interface SeverityEntry {
  label: string;
  tone: BadgeTone;
  color: string;
}

export interface ToneEntry {
  label: string;
  tone: BadgeTone;
}

const SEVERITIES: Record<string, Omit<SeverityEntry, 'label'>> = {
  low: { tone: 'info', color: '#3B82F6' },
  moderate: { tone: 'warning', color: '#F59E0B' },
  high: { tone: 'accent', color: '#EF4444' },
  critical: { tone: 'danger-solid', color: '#DC2626' },
};

// The tables hold the key of each label; the label is looked up in the current language when asked for.
type Keyed<T extends { label: string }> = Omit<T, 'label'> & { label: TextKey };

// One table serves incident statuses, timeline steps and assignment statuses alike.
const STATUSES: Record<string, Keyed<ToneEntry>> = {
  received: { label: 'status.received', tone: 'muted' },
  pending_verification: { label: 'status.pending_verification', tone: 'info' },
  verified: { label: 'status.verified', tone: 'info' },
  assigned: { label: 'status.assigned', tone: 'warning' },
  accepted: { label: 'status.accepted', tone: 'warning' },
  en_route: { label: 'status.en_route', tone: 'warning' },
  arrived: { label: 'status.arrived', tone: 'warning' },
  assistance_in_progress: { label: 'status.assistance_in_progress', tone: 'warning' },
  resolved: { label: 'status.resolved', tone: 'success' },
  closed: { label: 'status.closed', tone: 'muted' },
  cancelled: { label: 'status.cancelled', tone: 'muted' },
  escalated: { label: 'status.escalated', tone: 'danger' },
};

const ALERT_SEVERITIES: Record<string, Keyed<ToneEntry>> = {
  informational: { label: 'alertSeverity.informational', tone: 'info' },
  advisory: { label: 'alertSeverity.advisory', tone: 'info' },
  warning: { label: 'alertSeverity.warning', tone: 'warning' },
  critical: { label: 'alertSeverity.critical', tone: 'danger-solid' },
  national_emergency: { label: 'alertSeverity.national_emergency', tone: 'danger-solid' },
};

export const FALLBACK_MAP_COLOR = '#64748B';

// Exact, case-sensitive lookup; own properties only, so "constructor" and friends fall back too.
function lookup<T>(table: Record<string, T>, key: string | null | undefined): T | undefined {
  return key != null && Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;
}

// A severity the table lacks is drawn in the muted tone, under its word from the severity module
// (a value the page does not know at all, as sent); a missing value gives an empty label.
export function SeverityPalette(key: string | null | undefined): SeverityEntry {
  return { label: severityLabel(key), ...(lookup(SEVERITIES, key) ?? { tone: 'muted', color: FALLBACK_MAP_COLOR }) };
}

export function StatusPalette(key: string | null | undefined): ToneEntry {
  const entry = lookup(STATUSES, key);
  return entry ? { ...entry, label: t(entry.label) } : { label: key ?? '', tone: 'muted' };
}

export function AlertSeverityPalette(key: string | null | undefined): ToneEntry {
  const entry = lookup(ALERT_SEVERITIES, key);
  return entry ? { ...entry, label: t(entry.label) } : { label: key ?? '', tone: 'muted' };
}
