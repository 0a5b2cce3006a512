import { severityLabel } from '../core/api/severity';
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

// One table serves incident statuses, timeline steps and assignment statuses alike.
const STATUSES: Record<string, ToneEntry> = {
  received: { label: 'Received', tone: 'muted' },
  pending_verification: { label: 'Pending verification', tone: 'info' },
  verified: { label: 'Verified', tone: 'info' },
  assigned: { label: 'Assigned', tone: 'warning' },
  accepted: { label: 'Accepted', tone: 'warning' },
  en_route: { label: 'En route', tone: 'warning' },
  arrived: { label: 'Arrived', tone: 'warning' },
  assistance_in_progress: { label: 'Assistance in progress', tone: 'warning' },
  resolved: { label: 'Resolved', tone: 'success' },
  closed: { label: 'Closed', tone: 'muted' },
  cancelled: { label: 'Cancelled', tone: 'muted' },
  escalated: { label: 'Escalated', tone: 'danger' },
};

const ALERT_SEVERITIES: Record<string, ToneEntry> = {
  informational: { label: 'Informational', tone: 'info' },
  advisory: { label: 'Advisory', tone: 'info' },
  warning: { label: 'Warning', tone: 'warning' },
  critical: { label: 'Critical', tone: 'danger-solid' },
  national_emergency: { label: 'National emergency', tone: 'danger-solid' },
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
  return lookup(STATUSES, key) ?? { label: key ?? '', tone: 'muted' };
}

export function AlertSeverityPalette(key: string | null | undefined): ToneEntry {
  return lookup(ALERT_SEVERITIES, key) ?? { label: key ?? '', tone: 'muted' };
}
