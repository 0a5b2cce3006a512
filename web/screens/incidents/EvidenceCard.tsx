import { useRef } from 'preact/hooks';
import type { EvidenceItem } from '../../core/api/records';
import { Button, Card } from '../../ui';
import { evidenceSummary } from './incidentFormat';
import { UploadProgress } from './UploadProgress';
import type { EvidenceUpload } from './useEvidenceUpload';
import { useTexts } from '../../i18n/LanguageProvider';
import { LeftOutNotice } from '../shared/LeftOutNotice';

interface EvidenceCardProps {
  evidence: EvidenceItem[];
  upload: EvidenceUpload;
}

// The incident's evidence files and the button that adds one through a hidden file picker; while
// a file goes up, how far it has come and a way to stop it.
export function EvidenceCard({ evidence, upload }: EvidenceCardProps) {
  const t = useTexts();
  const { uploading } = upload;
  const picker = useRef<HTMLInputElement>(null);
  const picked = () => {
    const input = picker.current;
    const file = input?.files?.[0];
    // Cleared so that choosing the same file again is reported again.
    if (input) input.value = '';
    if (file) upload.start(file);
  };
  return (
    <Card class="incident-panel">
      <div class="evidence-heading">
        <h2 class="section-heading evidence-title">{t('incident.evidence', { count: evidence.length })}</h2>
        <input ref={picker} type="file" class="evidence-picker" hidden onChange={picked} data-testid="evidence-picker" />
        <Button variant="secondary" disabled={uploading} onClick={() => picker.current?.click()}>
          {uploading ? t('incident.uploading') : t('incident.addFile')}
        </Button>
      </div>
      {uploading &&
        (upload.processing ? (
          <p class="text-sm text-muted upload-processing" role="status">
            {t('incident.processing')}
          </p>
        ) : (
          <UploadProgress percent={upload.percent} onCancel={upload.cancel} />
        ))}
      {evidence.length === 0 ? (
        <p class="text-sm text-muted">{t('incident.noEvidence')}</p>
      ) : (
        <ul class="evidence-list">
          {evidence.map((item) => (
            <li key={item.id} class="evidence-row">
              <span class="evidence-name">{item.fileName}</span>
              <span class="evidence-meta">{evidenceSummary(item)}</span>
            </li>
          ))}
        </ul>
      )}
      <LeftOutNotice list={evidence} text="leftOut.records" />
    </Card>
  );
}
