import { useAuth } from '../core/session/auth';
import { formatTimeOfDay } from '../ui';

// A start without the server: the screens show what was last known, and reports wait in the outbox.
export function OfflineBanner() {
  const { knownAt, refused } = useAuth();
  // A refused session has its own banner, which says what to do.
  if (knownAt === null || refused) return null;
  return (
    <div class="session-banner offline-banner" role="status">
      <span>
        Offline — showing what was known at {formatTimeOfDay(knownAt)}. Reports you make are sent when the connection is back.
      </span>
    </div>
  );
}
