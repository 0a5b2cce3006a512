import { useState } from 'preact/hooks';
import { useAuth } from '../../core/auth';
import { failureMessage } from '../../core/failure';
import type { EvidenceItem, Incident } from '../../core/records';
import { readList, readRecord } from '../../core/replyShape';
import { useLoad } from '../../core/useLoad';

export interface IncidentDetailState {
  incident: Incident | null;
  evidence: EvidenceItem[];
  error: string | null;
  uploading: boolean;
  upload: (file: File) => Promise<void>;
}

// The timeline is drawn from `updates`, so a value there that is not a list is unreadable too.
const INCIDENT_SHAPE = { id: 'text', ref: 'text', updates: 'list or none' } as const;

// One incident and its evidence, loaded together; an upload reloads both once it has been stored.
export function useIncidentDetail(id: string | undefined): IncidentDetailState {
  const { api } = useAuth();
  const detail = useLoad({
    load: (operations) => Promise.all([operations.incident(id ?? ''), operations.incidentEvidence(id ?? '')]),
    read: (reply) => {
      const [record, files] = reply as [unknown, unknown];
      return { incident: readRecord<Incident>(record, INCIDENT_SHAPE), evidence: readList<EvidenceItem>(files, { id: 'text' }) };
    },
    failureText: 'Failed to load incident',
    keys: [id],
    enabled: id !== undefined,
  });
  const [uploadError, setUploadError] = useState<string | null>(null);
  const [uploading, setUploading] = useState(false);

  const upload = async (file: File) => {
    if (!id) return;
    setUploading(true);
    // The next attempt takes away the message shown, whether an upload's or a reload's.
    setUploadError(null);
    detail.clearError();
    try {
      await api.uploadEvidence(id, file);
      detail.reload();
    } catch (failure) {
      setUploadError(failureMessage(failure, 'Upload failed'));
    } finally {
      setUploading(false);
    }
  };

  return {
    incident: detail.data?.incident ?? null,
    evidence: detail.data?.evidence ?? [],
    error: uploadError ?? detail.error,
    uploading,
    upload,
  };
}
