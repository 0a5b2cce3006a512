import { Button } from '../../ui';

interface UploadProgressProps {
  percent: number | null;
  onCancel: () => void;
}

// The running upload: how far it has come, and the way to stop it.
export function UploadProgress({ percent, onCancel }: UploadProgressProps) {
  const shown = percent ?? 0;
  return (
    <div class="upload-progress">
      <div class="upload-progress-track" role="progressbar" aria-label="Upload progress" aria-valuemin={0} aria-valuemax={100} aria-valuenow={shown}>
        <div class="upload-progress-bar" style={{ width: `${shown}%` }} />
      </div>
      <span class="upload-progress-percent">{shown}%</span>
      <Button variant="secondary" onClick={onCancel}>
        Cancel
      </Button>
    </div>
  );
}
