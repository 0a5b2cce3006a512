import type { EvidenceItem, Incident } from '../../core/api/records';
import { useLoad } from '../../core/load/useLoad';
import { useTexts } from '../../i18n/LanguageProvider';

export interface IncidentDetailState {
  incident: Incident | null;
  evidence: EvidenceItem[];
  error: string | null;
  /** Loads both again (after an upload has been stored). */
  reload: () => void;
  /** Takes away a failed load's message (the next upload does). */
  clearError: () => void;
  /** A refresh failed: what is shown was loaded at `loadedAt`. */
  refreshFailed: boolean;
  loadedAt: number | null;
}

// One incident and its evidence, loaded together.
export function useIncidentDetail(id: string | undefined): IncidentDetailState {
  const t = useTexts();
  const detail = useLoad({
    load: (operations) => Promise.all([operations.incident(id ?? ''), operations.incidentEvidence(id ?? '')]),
    failureText: t('incident.loadFailed'),
    keys: [id],
    enabled: id !== undefined,
    remember: `incident:${id}`,
  });
  return {
    incident: detail.data?.[0] ?? null,
    evidence: detail.data?.[1] ?? [],
    error: detail.error,
    reload: detail.reload,
    clearError: detail.clearError,
    refreshFailed: detail.refreshFailed,
    loadedAt: detail.loadedAt,
  };
}
