// The engine's standard Geolocation interface. Inside the host the engine asks the desktop's
// location service; a computer without one, a refusal or a time-out all come to "no position".


const WAIT_MS = 15_000;

export interface Position {
  lat: number;
  lng: number;
}

/** Where this computer is, or null when the engine cannot say. Never fails. */
export function currentPosition(): Promise<Position | null> {
  const geolocation = typeof navigator === 'undefined' ? undefined : navigator.geolocation;
  if (!geolocation) return Promise.resolve(null);
  return new Promise((resolve) => {
    // Some engines never answer when no location service exists; the wait is bounded all the same.
    const giveUp = setTimeout(() => resolve(null), WAIT_MS + 1_000);
    const settle = (position: Position | null) => {
      clearTimeout(giveUp);
      resolve(position);
    };
    try {
      geolocation.getCurrentPosition(
        ({ coords }) => settle(Number.isFinite(coords.latitude) && Number.isFinite(coords.longitude) ? { lat: coords.latitude, lng: coords.longitude } : null),
        () => settle(null),
        { enableHighAccuracy: false, timeout: WAIT_MS, maximumAge: 60_000 },
      );
    } catch {
      settle(null);
    }
  });
}
