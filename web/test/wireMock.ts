import type { Mock } from 'vitest';

/**
 * A mocked operation of the catalogue, answered as the server would answer it: with the reply on
 * the wire, which the render helper's catalogue checks before the screen sees it.
 */
export function wireMock<Args extends unknown[]>(operation: (...args: Args) => Promise<unknown>): Mock<(...args: Args) => Promise<unknown>> {
  return operation as unknown as Mock<(...args: Args) => Promise<unknown>>;
}
