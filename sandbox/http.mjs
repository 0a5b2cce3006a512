// Plain node:http plumbing for the sandbox: the error envelope, CORS, and request bodies.

// JSON bodies are small; evidence files may be large videos and photos.
export const MAX_BODY_BYTES = 20 * 1024 * 1024;
export const MAX_UPLOAD_BYTES = 128 * 1024 * 1024;

/** A refusal that reaches the client as {error:{code,message}} with its status. */
export class HttpError extends Error {
  constructor(status, code, message) {
    super(message);
    this.status = status;
    this.code = code;
  }
}

export const badRequest = (message, code = 'validation_error') => new HttpError(400, code, message);
export const unauthorized = (message = 'Sign in to continue.', code = 'unauthorized') => new HttpError(401, code, message);
export const forbidden = (message = 'You do not have permission to do this.') => new HttpError(403, 'forbidden', message);
export const notFound = (message = 'Not found.') => new HttpError(404, 'not_found', message);
export const conflict = (message, code = 'invalid_state') => new HttpError(409, code, message);

// Any origin may call: the page runs under velmora://localhost inside the host and under
// http://127.0.0.1:<port> in tests. No cookies are involved, so reflecting the origin is safe.
export function applyCors(req, res) {
  const origin = req.headers.origin;
  res.setHeader('access-control-allow-origin', origin ?? '*');
  res.setHeader('vary', 'origin');
  res.setHeader('access-control-expose-headers', 'content-type');
}

export function answerPreflight(res) {
  res.writeHead(204, {
    'access-control-allow-methods': 'GET, POST, PATCH, DELETE, OPTIONS',
    'access-control-allow-headers': 'authorization, content-type',
    'access-control-max-age': '600',
    'content-length': '0',
  });
  res.end();
}

export function sendJson(res, status, value) {
  if (value === undefined) {
    res.writeHead(status === 200 ? 204 : status, { 'content-length': '0' });
    res.end();
    return;
  }
  const text = JSON.stringify(value);
  res.writeHead(status, {
    'content-type': 'application/json; charset=utf-8',
    'content-length': Buffer.byteLength(text),
  });
  res.end(text);
}

export function sendError(res, error) {
  if (error instanceof HttpError) {
    sendJson(res, error.status, { error: { code: error.code, message: error.message } });
    return;
  }
  // Never a stack trace on the wire; the operator sees it on standard error.
  console.error('sandbox: unexpected failure', error);
  sendJson(res, 500, { error: { code: 'internal_error', message: 'The sandbox failed to handle this request.' } });
}

/** The whole body, or a failure when it passes `limit` bytes or the client goes away before its end. */
export function readBody(req, limit = MAX_BODY_BYTES) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (chunk) => {
      size += chunk.length;
      if (size > limit) {
        reject(new HttpError(413, 'payload_too_large', 'The request body is too large.'));
        req.destroy();
        return;
      }
      chunks.push(chunk);
    });
    req.on('end', () => resolve(Buffer.concat(chunks)));
    // A client that goes away mid-body (a cancelled upload) is an expected end, not a server
    // fault: nothing of the request is handled.
    const cutOff = (error) => reject(req.complete ? error : new HttpError(400, 'aborted', 'The request was cut off before its end.'));
    req.on('error', cutOff);
    req.on('close', () => cutOff(new Error('closed')));
  });
}

/** The body as a JSON object; an empty body counts as an empty object. */
export function parseJsonObject(buffer) {
  if (buffer.length === 0) return {};
  let value;
  try {
    value = JSON.parse(buffer.toString('utf8'));
  } catch {
    throw badRequest('The request body is not valid JSON.', 'invalid_json');
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) {
    throw badRequest('The request body must be a JSON object.', 'invalid_json');
  }
  return value;
}

/** Parses multipart/form-data with the platform's own parser; files come back with their bytes. */
export async function parseMultipart(buffer, contentType) {
  if (!/^multipart\/form-data\s*;.*boundary=/i.test(contentType ?? '')) {
    throw badRequest('Expected a multipart/form-data body.', 'invalid_multipart');
  }
  let form;
  try {
    form = await new Response(buffer, { headers: { 'content-type': contentType } }).formData();
  } catch {
    throw badRequest('The multipart body could not be read.', 'invalid_multipart');
  }
  const fields = {};
  const files = {};
  for (const [name, value] of form.entries()) {
    if (typeof value === 'string') fields[name] = value;
    else files[name] = { fileName: value.name, mediaType: value.type, bytes: Buffer.from(await value.arrayBuffer()) };
  }
  return { fields, files };
}
