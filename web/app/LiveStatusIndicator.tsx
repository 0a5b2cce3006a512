import { useLiveChannel } from '../core/live/liveChannel';
import { LIVE_STATUS_TEXT } from '../core/live/liveStatus';

/** The live channel's state in the sidebar's footer: a dot for the eye, the word for everyone. */
export function LiveStatusIndicator() {
  const { status } = useLiveChannel();
  return (
    <div class="live-status" data-status={status} role="status">
      <span class="live-status-dot" aria-hidden="true" />
      {LIVE_STATUS_TEXT[status]}
    </div>
  );
}
