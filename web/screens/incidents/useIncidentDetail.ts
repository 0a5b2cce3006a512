import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { Api } from '../../core/api';
import { failureMessage } from '../../core/failure';
import type { EvidenceItem, Incident } from '../../core/records';
import { readList, readRecord } from '../replyShape';
import { useNewestReply } from './newestReply';

export interface IncidentDetailState {
  incident: Incident | null;
  evidence: EvidenceItem[];
  error: string | null;
  /** Loads both again, without waiting (after an upload has been stored). */
  reload: () => void;
}

// One incident and its evidence, loaded together.
export function useIncidentDetail(token: string | null, id: string | undefined): IncidentDetailState {
  const [incident, setIncident] = useState<Incident | null>(null);
  const [evidence, setEvidence] = useState<EvidenceItem[]>([]);
  const [error, setError] = useState<string | null>(null);
  const newest = useNewestReply();
  const mounted = useRef(true);
  useEffect(
    () => () => {
      mounted.current = false;
    },
    [],
  );

  const load = useCallback(async () => {
    if (!token || !id) return;
    const ticket = newest.begin();
    try {
      const [record, files] = await Promise.all([
        Api.incident(token, id).then((reply) => readRecord<Incident>(reply, { id: 'text', ref: 'text' })),
        Api.incidentEvidence(token, id).then((reply) => readList<EvidenceItem>(reply, { id: 'text' })),
      ]);
      if (!mounted.current || !newest.accept(ticket)) return;
      setIncident(record);
      setEvidence(files);
    } catch (failure) {
      if (!mounted.current || !newest.accept(ticket)) return;
      setError(failureMessage(failure, 'Failed to load incident'));
    }
  }, [token, id]);

  useEffect(() => {
    void load();
  }, [load]);

  return { incident, evidence, error, reload: () => void load() };
}
