import type { ApiCatalogue } from '../api/catalogue';

export const NEEDS_CONNECTION = 'This needs a connection.';

/**
 * The operations of a session that cannot reach the server: each one says so at once and changes
 * nothing, except a new report, whose failure puts it in the outbox.
 */
export function offlineApi(api: ApiCatalogue): ApiCatalogue {
  const refuse = () => Promise.reject(new Error(NEEDS_CONNECTION));
  return Object.fromEntries(
    Object.entries(api).map(([name, operation]) => [name, name === 'createIncident' ? operation : refuse]),
  ) as unknown as ApiCatalogue;
}
