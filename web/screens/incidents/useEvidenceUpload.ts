import { useEffect, useRef, useState } from 'preact/hooks';
import { useAuth } from '../../core/session/auth';
import { failureMessage } from '../../core/load/failure';
import { useTexts } from '../../i18n/LanguageProvider';

export interface EvidenceUpload {
  uploading: boolean;
  /** Whole percent of the file sent so far; null until the engine has said how big the body is. */
  percent: number | null;
  error: string | null;
  start(file: File): void;
  cancel(): void;
}

const isCancel = (failure: unknown) => failure instanceof DOMException && failure.name === 'AbortError';

// One upload at a time, with its progress and a way to stop it. A stopped upload is no failure: the
// user asked for it, and the server keeps nothing of it. The detail stays usable meanwhile.
export function useEvidenceUpload(id: string | undefined, onStored: () => void): EvidenceUpload {
  const t = useTexts();
  const { api } = useAuth();
  const [uploading, setUploading] = useState(false);
  const [percent, setPercent] = useState<number | null>(null);
  const [error, setError] = useState<string | null>(null);
  const running = useRef<AbortController | null>(null);
  const shown = useRef(true);
  const stored = useRef(onStored);
  stored.current = onStored;
  useEffect(
    () => () => {
      shown.current = false;
    },
    [],
  );

  const start = (file: File) => {
    if (!id || running.current) return;
    const control = new AbortController();
    running.current = control;
    setUploading(true);
    setPercent(null);
    setError(null);
    const onProgress = (sent: number, total: number) => {
      if (shown.current && total > 0) setPercent(Math.floor((sent / total) * 100));
    };
    api.uploadEvidence(id, file, undefined, { onProgress, signal: control.signal })
      .then(
        () => {
          if (shown.current) stored.current();
        },
        (failure: unknown) => {
          if (shown.current && !isCancel(failure)) setError(failureMessage(failure, t('incident.uploadFailed')));
        },
      )
      .finally(() => {
        running.current = null;
        if (shown.current) setUploading(false);
      });
  };

  return {
    uploading,
    percent,
    error,
    start,
    cancel: () => running.current?.abort(),
  };
}
