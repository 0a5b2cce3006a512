import type { EvidenceItem, Incident } from '../../core/api/records';
import { t } from '../../i18n/language';

// Lists, the dispatch board, the dashboard and the map name an incident by its title, else its category.
export function listHeading(incident: Pick<Incident, 'title' | 'categorySlug'>): string {
  return incident.title || incident.categorySlug || '';
}

// The detail and the assignments name an incident by its title, else its reference number.
export function detailHeading(incident: { title?: string | null; ref: string | null }): string {
  return incident.title || incident.ref || '';
}

// A position is written with exactly five decimals.
export function coordinatesText({ lat, lng }: Pick<Incident, 'lat' | 'lng'>): string {
  if (lat === null || lng === null) return t('incident.noLocation');
  return `${lat.toFixed(5)}, ${lng.toFixed(5)}`;
}

// Whole kilobytes, halves rounded up: 511 bytes → 0, 512 → 1, 1536 → 2.
export function kilobytes(sizeBytes: number): number {
  return Math.round(sizeBytes / 1024);
}

// A short digest and the size: "3f9a0c1b2d4e… · 2 KB".
export function evidenceSummary(item: Pick<EvidenceItem, 'sha256' | 'sizeBytes'>): string {
  const digest = item.sha256 ? `${item.sha256.slice(0, 12)}…` : '';
  const size = item.sizeBytes === null ? '' : `${kilobytes(item.sizeBytes)} KB`;
  return [digest, size].filter((part) => part !== '').join(' · ');
}
