import { Button } from '../../ui';
import { useTexts } from '../../i18n/LanguageProvider';

interface UploadProgressProps {
  percent: number | null;
  onCancel: () => void;
}

// The running upload: how far it has come, and the way to stop it.
export function UploadProgress({ percent, onCancel }: UploadProgressProps) {
  const t = useTexts();
  const shown = percent ?? 0;
  return (
    <div class="upload-progress">
      <div class="upload-progress-track" role="progressbar" aria-label={t('incident.uploadProgress')} aria-valuemin={0} aria-valuemax={100} aria-valuenow={shown}>
        <div class="upload-progress-bar" style={{ width: `${shown}%` }} />
      </div>
      <span class="upload-progress-percent">{shown}%</span>
      <Button variant="secondary" onClick={onCancel}>
        {t('common.cancel')}
      </Button>
    </div>
  );
}
