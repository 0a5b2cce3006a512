import { useEffect, useState } from 'preact/hooks';
import { changeBackgroundSettings, readBackgroundSettings, type BackgroundSettings } from '../../core/host/background';
import { isInsideHost } from '../../core/host/hostBridge';
import { useTexts } from '../../i18n/LanguageProvider';
import { Card } from '../../ui';

// "When the window is closed": the host keeps both choices; "Start at login" can be on only while
// "Keep receiving alerts" is, and turning the first off turns the second off with it. Shown only
// inside the desktop host, where a window can be closed while the app runs on.
export function BackgroundCard() {
  const t = useTexts();
  const [settings, setSettings] = useState<BackgroundSettings | null>(null);
  const [failed, setFailed] = useState(false);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    if (!isInsideHost()) return undefined;
    let current = true;
    readBackgroundSettings().then(
      (read) => current && setSettings(read),
      () => current && setFailed(true),
    );
    return () => {
      current = false;
    };
  }, []);

  const change = (wanted: BackgroundSettings) => {
    setBusy(true);
    setFailed(false);
    changeBackgroundSettings({ ...wanted, startAtLogin: wanted.startAtLogin && wanted.keepReceivingAlerts })
      .then(setSettings, () => setFailed(true))
      .finally(() => setBusy(false));
  };

  if (!isInsideHost()) return null;
  return (
    <Card class="background-card">
      <h2 class="section-heading">{t('settings.whenClosed')}</h2>
      {settings && (
        <div class="background-choices">
          <label class="background-choice">
            <input
              type="checkbox"
              checked={settings.keepReceivingAlerts}
              disabled={busy}
              onChange={(event) => change({ ...settings, keepReceivingAlerts: event.currentTarget.checked })}
            />
            {t('settings.keepReceivingAlerts')}
          </label>
          <label class="background-choice">
            <input
              type="checkbox"
              checked={settings.startAtLogin}
              disabled={busy || !settings.keepReceivingAlerts}
              onChange={(event) => change({ ...settings, startAtLogin: event.currentTarget.checked })}
            />
            {t('settings.startAtLogin')}
          </label>
        </div>
      )}
      {failed && (
        <p class="text-sm text-danger" role="alert">
          {t('settings.backgroundFailed')}
        </p>
      )}
    </Card>
  );
}
