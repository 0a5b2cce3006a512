import { useLivePaused } from '../../core/live/useLivePaused';

/** The dispatcher's warning that the list may be behind, while live updates have been down a while. */
export function LivePausedNotice() {
  if (!useLivePaused()) return null;
  return (
    <p class="notice-line" role="status">
      Live updates are paused — lists may be out of date.
    </p>
  );
}
