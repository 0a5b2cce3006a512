import { API_ORIGIN } from './origin';

const BASE_PATH = '/api/v1';

/** A reply whose status lies outside 200–299. */
export class ApiError extends Error {
  readonly status: number;
  readonly code: string;

  constructor(status: number, code: string, message: string) {
    super(message);
    this.name = 'ApiError';
    this.status = status;
    this.code = code;
  }
}

export interface RequestOptions {
  method?: string;
  token?: string | null;
  /** Already serialised JSON. */
  body?: string;
  /** Laid over the defaults; a header of the same name (any case) wins. */
  headers?: Record<string, string>;
}

export interface ApiTransport {
  request<T>(path: string, options?: RequestOptions): Promise<T>;
  upload<T>(path: string, form: FormData, token: string | null): Promise<T>;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

// The body is parsed before the status is looked at, so a non-JSON failure page surfaces as the
// parse failure itself. Fallbacks replace only absent or null members; empty texts are kept.
async function settle<T>(response: Response, fallbackMessage: string): Promise<T> {
  const text = await response.text();
  const parsed: unknown = text === '' ? null : JSON.parse(text);
  if (response.status >= 200 && response.status <= 299) return parsed as T;
  const envelope = isObject(parsed) && isObject(parsed.error) ? parsed.error : {};
  throw new ApiError(
    response.status,
    String(envelope.code ?? 'http_error'),
    String(envelope.message ?? fallbackMessage),
  );
}

/** A stateless transport to one server origin: no cache, no retry, no time limit. */
export function createApiClient(origin: string): ApiTransport {
  const url = (path: string) => `${origin}${BASE_PATH}${path}`;
  return {
    async request<T>(path: string, options: RequestOptions = {}): Promise<T> {
      const headers: Record<string, string> = { 'content-type': 'application/json' };
      if (options.token) headers.authorization = `Bearer ${options.token}`;
      for (const [name, value] of Object.entries(options.headers ?? {})) headers[name.toLowerCase()] = value;
      const response = await fetch(url(path), {
        method: options.method ?? 'GET',
        headers,
        body: options.body,
        credentials: 'omit',
      });
      return settle<T>(response, `Request failed (${response.status})`);
    },

    async upload<T>(path: string, form: FormData, token: string | null): Promise<T> {
      const response = await fetch(url(path), {
        method: 'POST',
        headers: token ? { authorization: `Bearer ${token}` } : {},
        body: form,
        credentials: 'omit',
      });
      return settle<T>(response, `Upload failed (${response.status})`);
    },
  };
}

export const ApiClient: ApiTransport = createApiClient(API_ORIGIN);
