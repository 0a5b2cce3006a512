// The session store outside the host: the pair lives in local storage under "velmora.tokens".
import { expect, it, vi } from 'vitest';
import { isInsideHost } from '../host/hostBridge';
import { sessionStoreSuite } from '../../test/sessionStoreSuite';

vi.mock('../api/catalogue', () => import('../../test/mockedSessionApi'));

const KEY = 'velmora.tokens';
const failing = new Set<string>();
const refusal = new DOMException('The operation is insecure.', 'SecurityError');
const original = {
  setItem: Storage.prototype.setItem,
  getItem: Storage.prototype.getItem,
  removeItem: Storage.prototype.removeItem,
};
// A browser may refuse storage access (privacy settings, quota): that surfaces as a thrown DOMException.
function guard<K extends keyof typeof original>(method: K, operation: string) {
  vi.spyOn(Storage.prototype, method).mockImplementation(function (this: Storage, ...args: unknown[]) {
    if (failing.has(operation)) throw refusal;
    return (original[method] as (...a: unknown[]) => unknown).apply(this, args);
  } as never);
}
guard('setItem', 'save');
guard('getItem', 'load');
guard('removeItem', 'clear');

it('runs outside the host', () => {
  expect(isInsideHost()).toBe(false);
});

sessionStoreSuite({
  seed(text) {
    if (text === null) original.removeItem.call(localStorage, KEY);
    else original.setItem.call(localStorage, KEY, text);
  },
  stored: () => original.getItem.call(localStorage, KEY),
  fail: (operation) => failing.add(operation),
  failure: refusal,
  reset() {
    failing.clear();
    original.removeItem.call(localStorage, KEY);
  },
});
