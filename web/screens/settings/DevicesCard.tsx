import type { DeviceRecord } from '../../core/api/records';
import { Card, formatDateTime } from '../../ui';
import { AccountRow } from './AccountRow';

export function DevicesCard({ devices, onRemove }: { devices: DeviceRecord[]; onRemove: (id: string) => void }) {
  return (
    <Card class="account-card">
      <h2 class="section-heading">Devices</h2>
      {devices.length === 0 ? (
        <p class="text-sm text-muted">No registered devices.</p>
      ) : (
        <ul class="account-rows">
          {devices.map((device) => (
            <AccountRow
              key={device.id}
              label={device.name ? device.name : device.platform}
              detail={`Last seen ${formatDateTime(device.lastSeenAt)}`}
              action="Remove"
              onAction={() => onRemove(device.id)}
            />
          ))}
        </ul>
      )}
    </Card>
  );
}
