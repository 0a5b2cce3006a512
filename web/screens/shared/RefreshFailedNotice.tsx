import { Button, formatTimeOfDay } from '../../ui';

/** Above data that stays shown after a failed refresh: when it was loaded, and a way to try again. */
export function RefreshFailedNotice({ loaded }: { loaded: { refreshFailed: boolean; loadedAt: number | null; reload: () => void } }) {
  if (!loaded.refreshFailed || loaded.loadedAt === null) return null;
  return (
    <div class="notice-line" role="status">
      <span>Could not refresh — showing what was loaded at {formatTimeOfDay(loaded.loadedAt)}.</span>
      <Button variant="secondary" onClick={loaded.reload}>
        Retry
      </Button>
    </div>
  );
}
