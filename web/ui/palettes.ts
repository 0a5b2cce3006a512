import { codeLabel } from '../i18n/codeLabels';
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

// One table serves incident statuses, timeline steps and assignment statuses alike. The labels
// are the catalogue's texts of each code, looked up in the current language when asked for.
const STATUS_TONES: Record<string, BadgeTone> = {
  received: 'muted',
  pending_verification: 'info',
  verified: 'info',
  assigned: 'warning',
  accepted: 'warning',
  en_route: 'warning',
  arrived: 'warning',
  assistance_in_progress: 'warning',
  resolved: 'success',
  closed: 'muted',
  cancelled: 'muted',
  escalated: 'danger',
};

const ALERT_SEVERITY_TONES: Record<string, BadgeTone> = {
  informational: 'info',
  advisory: 'info',
  warning: 'warning',
  critical: 'danger-solid',
  national_emergency: 'danger-solid',
};

export const FALLBACK_MAP_COLOR = '#64748B';

// Exact, case-sensitive lookup; own properties only, so "constructor" and friends fall back too.
function lookup<T>(table: Record<string, T>, key: string | null | undefined): T | undefined {
  return key != null && Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;
}

// A code the tables lack is drawn in the muted tone, under its word (a value the page does not
// know at all, as sent); a missing value gives an empty label.
export function SeverityPalette(key: string | null | undefined): SeverityEntry {
  return { label: codeLabel('severity', key), ...(lookup(SEVERITIES, key) ?? { tone: 'muted', color: FALLBACK_MAP_COLOR }) };
}

export function StatusPalette(key: string | null | undefined): ToneEntry {
  return { label: codeLabel('status', key), tone: lookup(STATUS_TONES, key) ?? 'muted' };
}

export function AlertSeverityPalette(key: string | null | undefined): ToneEntry {
  return { label: codeLabel('alertSeverity', key), tone: lookup(ALERT_SEVERITY_TONES, key) ?? 'muted' };
}
