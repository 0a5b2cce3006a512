import type { DeviceRecord } from '../../core/api/records';
import { Card, formatDateTime } from '../../ui';
import { AccountRow } from './AccountRow';
import { useTexts } from '../../i18n/LanguageProvider';
import { LeftOutNotice } from '../shared/LeftOutNotice';

export function DevicesCard({ devices, onRemove }: { devices: DeviceRecord[]; onRemove: (id: string) => void }) {
  const t = useTexts();
  return (
    <Card class="account-card">
      <h2 class="section-heading">{t('settings.devices')}</h2>
      {devices.length === 0 ? (
        <p class="text-sm text-muted">{t('settings.noDevices')}</p>
      ) : (
        <ul class="account-rows">
          {devices.map((device) => (
            <AccountRow
              key={device.id}
              label={device.name || device.platform || ''}
              detail={device.lastSeenAt ? t('settings.lastSeen', { time: formatDateTime(device.lastSeenAt) }) : ''}
              action={t('settings.remove')}
              onAction={() => onRemove(device.id)}
            />
          ))}
        </ul>
      )}
      <LeftOutNotice list={devices} text="leftOut.records" />
    </Card>
  );
}
