import type { EvidenceItem, Incident } from '../../core/api/records';
import { readList, readRecord } from '../../core/api/replyShape';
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
}

// The timeline is drawn from `updates`, so a value there that is not a list is unreadable too.
const INCIDENT_SHAPE = { id: 'text', ref: 'text', updates: 'list or none' } as const;

// One incident and its evidence, loaded together.
export function useIncidentDetail(id: string | undefined): IncidentDetailState {
  const t = useTexts();
  const detail = useLoad({
    load: (operations) => Promise.all([operations.incident(id ?? ''), operations.incidentEvidence(id ?? '')]),
    read: (reply) => {
      const [record, files] = reply as [unknown, unknown];
      return { incident: readRecord<Incident>(record, INCIDENT_SHAPE), evidence: readList<EvidenceItem>(files, { id: 'text' }) };
    },
    failureText: t('incident.loadFailed'),
    keys: [id],
    enabled: id !== undefined,
  });
  return {
    incident: detail.data?.incident ?? null,
    evidence: detail.data?.evidence ?? [],
    error: detail.error,
    reload: detail.reload,
    clearError: detail.clearError,
  };
}
