import { API_ORIGIN } from './origin';
import { t } from '../../i18n/language';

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

/**
 * No reply came: the server could not be reached, or the connection broke. A TypeError, as the
 * engine's own is, with the page's words in place of the engine's.
 */
export class ConnectionFailure extends TypeError {
  constructor() {
    super(t('failure.noConnection'));
    this.name = 'ConnectionFailure';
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

/** How an upload reports its progress and how it is cancelled. */
export interface UploadOptions {
  /** Bytes of the request body sent so far, and the body's whole size. */
  onProgress?: (sent: number, total: number) => void;
  /** The whole body has gone out: from here on the server has the file, whatever becomes of the reply. */
  onSent?: () => void;
  /** Aborting it ends the upload at once with an "AbortError" DOMException. */
  signal?: AbortSignal;
}

export interface ApiTransport {
  request<T>(path: string, options?: RequestOptions): Promise<T>;
  upload<T>(path: string, form: FormData, token: string | null, options?: UploadOptions): Promise<T>;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

/** The HTTP status of the reply that a failure came with, or null when none came (network failure). */
export function replyStatus(error: unknown): number | null {
  if (error instanceof ApiError) return error.status;
  const status = isObject(error) ? error.replyStatus : undefined;
  return typeof status === 'number' ? status : null;
}

// The body is parsed before the status is looked at, so a non-JSON failure page surfaces as the
// parse failure itself. That failure keeps the reply's status beside it, so that a caller can
// still tell a proxy's 502 page from a refusal. Fallbacks replace only absent or null members;
// empty texts are kept.
function settle<T>(status: number, text: string, fallbackMessage: string): T {
  let parsed: unknown = null;
  if (text !== '') {
    try {
      parsed = JSON.parse(text);
    } catch (error) {
      if (isObject(error)) Object.defineProperty(error, 'replyStatus', { value: status });
      throw error;
    }
  }
  if (status >= 200 && status <= 299) return parsed as T;
  const envelope = isObject(parsed) && isObject(parsed.error) ? parsed.error : {};
  throw new ApiError(status, String(envelope.code ?? 'http_error'), String(envelope.message ?? fallbackMessage));
}

// fetch has no upload progress; the engine's XMLHttpRequest has. The request is the same: a POST
// with the one bearer header and the multipart body, no cookies. The reply is decoded as UTF-8
// whatever charset it declares, as fetch's text() does.
function sendForm<T>(url: string, form: FormData, token: string | null, options: UploadOptions): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const { signal, onProgress, onSent } = options;
    const cancelled = () => new DOMException(t('failure.uploadCancelled'), 'AbortError');
    if (signal?.aborted) {
      reject(cancelled());
      return;
    }
    const xhr = new XMLHttpRequest();
    const abort = () => xhr.abort();
    const finish = () => signal?.removeEventListener('abort', abort);
    xhr.open('POST', url);
    xhr.responseType = 'arraybuffer';
    xhr.withCredentials = false;
    if (token) xhr.setRequestHeader('authorization', `Bearer ${token}`);
    if (onProgress) xhr.upload.onprogress = (event) => onProgress(event.loaded, event.total);
    if (onSent) xhr.upload.onload = () => onSent();
    xhr.onload = () => {
      finish();
      try {
        const text = new TextDecoder('utf-8').decode(xhr.response as ArrayBuffer);
        resolve(settle<T>(xhr.status, text, t('failure.upload', { status: xhr.status })));
      } catch (error) {
        reject(error);
      }
    };
    xhr.onerror = () => {
      finish();
      reject(new ConnectionFailure());
    };
    xhr.onabort = () => {
      finish();
      reject(cancelled());
    };
    signal?.addEventListener('abort', abort);
    xhr.send(form);
  });
}

/** A stateless transport to one server origin: no cache, no retry, no time limit. */
export function createApiClient(origin: string): ApiTransport {
  const url = (path: string) => `${origin}${BASE_PATH}${path}`;
  return {
    async request<T>(path: string, options: RequestOptions = {}): Promise<T> {
      const headers: Record<string, string> = { 'content-type': 'application/json' };
      if (options.token) headers.authorization = `Bearer ${options.token}`;
      for (const [name, value] of Object.entries(options.headers ?? {})) headers[name.toLowerCase()] = value;
      // The engine rejects with a TypeError of its own words when no reply comes, before the
      // headers or while the body arrives.
      const reply = async () => {
        const response = await fetch(url(path), { method: options.method ?? 'GET', headers, body: options.body, credentials: 'omit' });
        return { status: response.status, text: await response.text() };
      };
      let received: { status: number; text: string };
      try {
        received = await reply();
      } catch {
        throw new ConnectionFailure();
      }
      return settle<T>(received.status, received.text, t('failure.request', { status: received.status }));
    },

    upload<T>(path: string, form: FormData, token: string | null, options: UploadOptions = {}): Promise<T> {
      return sendForm<T>(url(path), form, token, options);
    },
  };
}

export const ApiClient: ApiTransport = createApiClient(API_ORIGIN);
