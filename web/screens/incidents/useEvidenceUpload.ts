import { useRef, useState } from 'preact/hooks';
import { useAction } from '../../core/load/useAction';
import { useTexts } from '../../i18n/LanguageProvider';

export interface EvidenceUpload {
  uploading: boolean;
  /** Whole percent of the file sent so far; null until the engine has said how big the body is. */
  percent: number | null;
  /** The whole file has gone out and the server is handling it: it can no longer be stopped. */
  processing: boolean;
  error: string | null;
  start(file: File): void;
  cancel(): void;
}

type UploadOutcome = 'stored' | 'cancelled' | 'broken';

const isCancel = (failure: unknown) => failure instanceof DOMException && failure.name === 'AbortError';

// One upload at a time, with its progress and a way to stop it. A stopped upload is no failure: the
// user asked for it, and the server keeps nothing of it. Once the last byte has gone out the server
// may keep the file whatever happens next, so there is nothing left to stop; should the connection
// break then, the evidence is loaded again to show what the server kept. The detail stays usable
// meanwhile.
export function useEvidenceUpload(id: string | undefined, onStored: () => void): EvidenceUpload {
  const t = useTexts();
  const { run, busy, error, fail } = useAction({ failureText: t('incident.uploadFailed') });
  const [percent, setPercent] = useState<number | null>(null);
  const [processing, setProcessing] = useState(false);
  const running = useRef<AbortController | null>(null);

  const start = (file: File) => {
    if (!id || running.current) return;
    const control = new AbortController();
    running.current = control;
    setPercent(null);
    setProcessing(false);
    let sent = false;
    const onProgress = (loaded: number, total: number) => {
      if (total > 0) setPercent(Math.floor((loaded / total) * 100));
    };
    const onSent = () => {
      sent = true;
      setProcessing(true);
    };
    void run(
      async (api): Promise<UploadOutcome> => {
        try {
          await api.uploadEvidence(id, file, undefined, { onProgress, onSent, signal: control.signal });
          return 'stored';
        } catch (failure) {
          // Without a reply after the last byte, the server may have kept the file all the same.
          if (sent && (failure instanceof TypeError || isCancel(failure))) return 'broken';
          if (isCancel(failure)) return 'cancelled';
          throw failure;
        } finally {
          running.current = null;
        }
      },
      (outcome) => {
        if (outcome === 'cancelled') return;
        onStored();
        if (outcome === 'broken') fail(t('incident.uploadBrokenAfterSending'));
      },
    );
  };

  return {
    uploading: busy,
    percent,
    processing: busy && processing,
    error,
    start,
    cancel: () => {
      if (!processing) running.current?.abort();
    },
  };
}
