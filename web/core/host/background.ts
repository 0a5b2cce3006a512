import { useEffect, useState } from 'preact/hooks';
import { HostBridge, isInsideHost } from './hostBridge';

// Background mode: the host hides the window instead of closing it while alerts are kept or
// reports wait, and says so with this event; the page then runs without its screens.
const BACKGROUND_EVENT = 'velmora-background';

/** The two choices about a closed window, kept by the host. */
export interface BackgroundSettings {
  keepReceivingAlerts: boolean;
  startAtLogin: boolean;
}

function isSettings(value: unknown): value is BackgroundSettings {
  const record = value as Partial<BackgroundSettings> | null;
  return typeof record?.keepReceivingAlerts === 'boolean' && typeof record.startAtLogin === 'boolean';
}

/** The kept choices; rejects with the host's error text, or when the reply is not the record. */
export async function readBackgroundSettings(): Promise<BackgroundSettings> {
  const settings = await HostBridge.invoke('background_settings');
  if (!isSettings(settings)) throw new Error('unreadable background settings');
  return settings;
}

/** Keeps `wanted` and answers what the host now keeps (start at login only while alerts are kept). */
export async function changeBackgroundSettings(wanted: BackgroundSettings): Promise<BackgroundSettings> {
  const settings = await HostBridge.invoke('set_background_settings', { ...wanted });
  if (!isSettings(settings)) throw new Error('unreadable background settings');
  return settings;
}

/** Tells the host how many of the account's reports wait, and whether one needs the user. */
export function tellHostOutbox(waiting: number, attention: boolean): void {
  if (!isInsideHost()) return;
  HostBridge.invoke('outbox_waiting', { waiting, attention }).catch(() => {});
}

/**
 * Whether the page runs without its window now: asked of the host once (a start at login, or a
 * reload while hidden), then followed through the host's event. Always false outside the host.
 */
export function useInBackground(): boolean {
  const [background, setBackground] = useState(false);
  useEffect(() => {
    if (!isInsideHost()) return undefined;
    let told = false;
    const follow = (event: Event) => {
      told = true;
      setBackground((event as CustomEvent<unknown>).detail === true);
    };
    window.addEventListener(BACKGROUND_EVENT, follow);
    HostBridge.invoke<boolean>('in_background').then(
      (hidden) => {
        if (!told) setBackground(hidden === true);
      },
      () => {},
    );
    return () => window.removeEventListener(BACKGROUND_EVENT, follow);
  }, []);
  return background;
}
