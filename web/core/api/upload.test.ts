// @vitest-environment jsdom
// Uploads go through the engine's XMLHttpRequest (jsdom's here, a real one over loopback).
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { bindApi, createApi, type ApiCatalogue } from './catalogue';
import { ApiError, createApiClient, replyStatus, type ApiTransport } from './transport';
import { startRecordingServer, type RecordingServer, type ScriptedReply } from '../../test/recordingServer';
import { failureOf } from '../../test/failureOf';

const T = 'test-access-token';
let server: RecordingServer;
let client: ApiTransport;
let api: ApiCatalogue;

beforeAll(async () => {
  server = await startRecordingServer();
  client = createApiClient(server.origin);
  api = createApi(client, T);
});
afterAll(() => server.close());
beforeEach(() => {
  server.requests.length = 0;
  server.reply({ status: 201, body: '{"id":"e1"}' });
});

async function sentFields() {
  const [sent] = server.requests;
  const form = await new Response(new Uint8Array(sent.body), { headers: { 'content-type': String(sent.headers['content-type']) } }).formData();
  return [...form.entries()].map(([name, value]) => (typeof value === 'string' ? [name, value] : [name, value.name, value.type, value.size]));
}

describe('upload', () => {
  it('posts the multipart form with only the bearer header and returns the reply', async () => {
    const form = new FormData();
    form.append('file', new File(['photo-bytes'], 'scene.jpg', { type: 'image/jpeg' }));
    form.append('kind', 'image');
    await expect(client.upload('/incidents/7/evidence', form, 'tok')).resolves.toEqual({ id: 'e1' });
    const [sent] = server.requests;
    expect(sent.method).toBe('POST');
    expect(sent.url).toBe('/api/v1/incidents/7/evidence');
    expect(sent.headers.authorization).toBe('Bearer tok');
    expect(sent.headers['content-type']).toMatch(/^multipart\/form-data; boundary=/);
    expect(sent.headers.cookie).toBeUndefined();
    expect(sent.body.toString()).toContain('filename="scene.jpg"');
  });

  it.each<[string, ScriptedReply, { status: number; code: string; message: string }]>([
    ['empty failure', { status: 500 }, { status: 500, code: 'http_error', message: 'Upload failed (500)' }],
    ['envelope', { status: 413, body: '{"error":{"code":"too_big","message":"File too large"}}' }, { status: 413, code: 'too_big', message: 'File too large' }],
    ['UTF-8 whatever the declared charset', { status: 400, body: '{"error":{"code":"bad","message":"Nyeri ✓"}}', contentType: 'application/json; charset=iso-8859-1' }, { status: 400, code: 'bad', message: 'Nyeri ✓' }],
  ])('%s → ApiError', async (_name, reply, expected) => {
    server.reply(reply);
    const error = await failureOf(client.upload('/incidents/7/evidence', new FormData(), 'tok'));
    expect(error).toBeInstanceOf(ApiError);
    expect({ status: (error as ApiError).status, code: (error as ApiError).code, message: (error as ApiError).message }).toEqual(expected);
  });

  it('a failure page that is not JSON is the parse failure, with its status', async () => {
    server.reply({ status: 502, body: '<html>Bad gateway</html>', contentType: 'text/html' });
    const error = await failureOf(client.upload('/incidents/7/evidence', new FormData(), 'tok'));
    expect(error).toBeInstanceOf(SyntaxError);
    expect(replyStatus(error)).toBe(502);
  });

  it('a refused connection is a network failure, not an ApiError', async () => {
    const closed = await startRecordingServer();
    await closed.close();
    const error = await failureOf(createApiClient(closed.origin).upload('/x', new FormData(), 'tok'));
    expect(error).toBeInstanceOf(TypeError);
    expect(replyStatus(error)).toBeNull();
  });

  it('an aborted upload ends with an AbortError; one aborted before it starts sends nothing', async () => {
    const form = new FormData();
    form.append('file', new File([new Uint8Array(8 * 1024 * 1024)], 'big.bin'));
    const running = new AbortController();
    const upload = client.upload('/incidents/7/evidence', form, 'tok', { signal: running.signal });
    running.abort();
    expect(await failureOf(upload)).toMatchObject({ name: 'AbortError' });

    const early = new AbortController();
    early.abort();
    expect(await failureOf(client.upload('/incidents/7/evidence', form, 'tok', { signal: early.signal }))).toMatchObject({ name: 'AbortError' });
    await new Promise((done) => setTimeout(done, 100));
    expect(server.requests).toEqual([]);
  });
});

describe('uploadEvidence', () => {
  it.each<[string, string | undefined, string]>([
    ['kind defaults to image whatever the file', undefined, 'image'],
    ['an explicit kind', 'document', 'document'],
  ])('%s', async (_name, kind, sentKind) => {
    const file = new File(['%PDF-1.4 report'], 'report.pdf', { type: 'application/pdf' });
    await api.uploadEvidence('inc/7', file, kind);
    const [sent] = server.requests;
    expect(sent.method).toBe('POST');
    expect(sent.url).toBe('/api/v1/incidents/inc%2F7/evidence');
    expect(sent.headers.authorization).toBe(`Bearer ${T}`);
    expect(await sentFields()).toEqual([
      ['file', 'report.pdf', 'application/pdf', 15],
      ['kind', sentKind],
    ]);
  });

  it('a session\'s upload reports a refused token, and a cancelled one does not', async () => {
    let heard = 0;
    const session = bindApi(T, () => (heard += 1), client);
    server.reply({ status: 401, body: '' });
    await expect(session.uploadEvidence('inc-1', new Blob(['x']))).rejects.toMatchObject({ status: 401 });
    expect(heard).toBe(1);
    const cancelled = new AbortController();
    cancelled.abort();
    await expect(session.uploadEvidence('inc-1', new Blob(['x']), undefined, { signal: cancelled.signal })).rejects.toMatchObject({ name: 'AbortError' });
    expect(heard).toBe(1);
  });
});
