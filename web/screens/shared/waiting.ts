import { useEffect, useState } from 'preact/hooks';
import { t } from '../../i18n/language';

const MINUTE_MS = 60_000;

/** "waiting 12 min", "waiting 3 h 5 min" or "waiting 2 d 4 h" since `since`; nothing for a time that cannot be read. */
export function waitingText(since: string | null, now: number): string {
  const started = Date.parse(since ?? '');
  if (!Number.isFinite(started)) return '';
  const minutes = Math.max(0, Math.floor((now - started) / MINUTE_MS));
  if (minutes < 60) return t('waiting.minutes', { count: minutes });
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return t('waiting.hours', { hours, minutes: minutes % 60 });
  return t('waiting.days', { days: Math.floor(hours / 24), hours: hours % 24 });
}

/** The current time, renewed once a minute while the component is shown. */
export function useMinuteClock(): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), MINUTE_MS);
    return () => clearInterval(timer);
  }, []);
  return now;
}
