import type { ApiCatalogue } from '../api/catalogue';
import { PageFailure } from '../api/failure';
import { t } from '../../i18n/language';

/**
 * The operations of a session that cannot reach the server: each one says so at once and changes
 * nothing, except a new report, whose failure puts it in the outbox.
 */
export function offlineApi(api: ApiCatalogue): ApiCatalogue {
  const refuse = () => Promise.reject(new PageFailure(t('offline.needsConnection')));
  return Object.fromEntries(
    Object.entries(api).map(([name, operation]) => [name, name === 'createIncident' ? operation : refuse]),
  ) as unknown as ApiCatalogue;
}
