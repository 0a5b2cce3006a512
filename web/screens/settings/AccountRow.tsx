import { Button } from '../../ui';

export interface AccountRowProps {
  label: string;
  detail: string;
  action: string;
  onAction: () => void;
}

// A session or device row: the name on one line (cut short when too long), a detail line under it,
// and the action on the right.
export function AccountRow({ label, detail, action, onAction }: AccountRowProps) {
  return (
    <li class="account-row">
      <div class="account-row-text">
        <p class="account-row-label text-sm" title={label}>
          {label}
        </p>
        <p class="text-xs text-muted">{detail}</p>
      </div>
      <Button variant="secondary" onClick={onAction}>
        {action}
      </Button>
    </li>
  );
}
