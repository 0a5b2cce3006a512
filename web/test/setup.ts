import { cleanup } from '@testing-library/preact';
import { afterEach } from 'vitest';

afterEach(() => {
  cleanup();
  // Transport tests run in the node environment, which has no local storage.
  globalThis.localStorage?.clear();
});
