// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { ApiError, createApiClient, replyStatus, type ApiTransport, type RequestOptions } from './transport';
import { startRecordingServer, type RecordingServer, type ScriptedReply } from '../../test/recordingServer';
import { failureOf } from '../../test/failureOf';

let server: RecordingServer;
let client: ApiTransport;

beforeAll(async () => {
  server = await startRecordingServer();
  client = createApiClient(server.origin);
});
afterAll(() => server.close());
beforeEach(() => {
  server.requests.length = 0;
});

const lastRequest = () => server.requests.at(-1)!;

describe('request headers and URL', () => {
  it.each<[string, RequestOptions | undefined, Record<string, string | undefined>]>([
    ['GET without options', undefined, { 'content-type': 'application/json', authorization: undefined }],
    ['null token', { token: null }, { authorization: undefined }],
    ['empty token', { token: '' }, { authorization: undefined }],
    ['a token', { token: 'abc' }, { authorization: 'Bearer abc', 'content-type': 'application/json' }],
    ['caller content-type wins', { headers: { 'content-type': 'text/plain' } }, { 'content-type': 'text/plain' }],
    ['caller header of another case wins', { headers: { 'Content-Type': 'text/csv' } }, { 'content-type': 'text/csv' }],
  ])('%s', async (_name, options, expected) => {
    server.reply({ status: 200, body: '{}' });
    await client.request('/users/me', options);
    const sent = lastRequest();
    expect(sent.url).toBe('/api/v1/users/me');
    expect(sent.method).toBe('GET');
    for (const [header, value] of Object.entries(expected)) expect(sent.headers[header]).toBe(value);
    expect(sent.headers.cookie).toBeUndefined();
  });

  it('sends method and body unchanged, as UTF-8', async () => {
    server.reply({ status: 201, body: '{"id":"1"}' });
    await client.request('/incidents', { method: 'POST', token: 't', body: '{"title":"Moto ya soko — ñ"}' });
    expect(lastRequest().method).toBe('POST');
    expect(lastRequest().body.toString('utf8')).toBe('{"title":"Moto ya soko — ñ"}');
  });
});

describe('replies', () => {
  it.each<[string, ScriptedReply, unknown]>([
    ['JSON body', { status: 200, body: '{"a":[1,2]}' }, { a: [1, 2] }],
    ['204 empty', { status: 204 }, null],
    ['200 literal null', { status: 200, body: 'null' }, null],
    ['UTF-8 read whatever the declared charset', { status: 200, body: '"Nyeri ✓"', contentType: 'application/json; charset=iso-8859-1' }, 'Nyeri ✓'],
  ])('%s', async (_name, reply, expected) => {
    server.reply(reply);
    await expect(client.request('/x')).resolves.toEqual(expected);
  });

  it.each<[string, ScriptedReply, { status: number; code: string; message: string }]>([
    ['401 empty body', { status: 401 }, { status: 401, code: 'http_error', message: 'Request failed (401)' }],
    ['envelope', { status: 403, body: '{"error":{"code":"forbidden","message":"No"}}' }, { status: 403, code: 'forbidden', message: 'No' }],
    ['empty message kept', { status: 400, body: '{"error":{"code":"bad","message":""}}' }, { status: 400, code: 'bad', message: '' }],
    ['message without code', { status: 422, body: '{"error":{"message":"Check the form"}}' }, { status: 422, code: 'http_error', message: 'Check the form' }],
    ['null members', { status: 409, body: '{"error":{"code":null,"message":null}}' }, { status: 409, code: 'http_error', message: 'Request failed (409)' }],
    ['JSON without error object', { status: 500, body: '{"detail":"x"}' }, { status: 500, code: 'http_error', message: 'Request failed (500)' }],
    ['error that is not an object', { status: 404, body: '{"error":"gone"}' }, { status: 404, code: 'http_error', message: 'Request failed (404)' }],
    ['literal null', { status: 503, body: 'null' }, { status: 503, code: 'http_error', message: 'Request failed (503)' }],
  ])('%s → ApiError', async (_name, reply, expected) => {
    server.reply(reply);
    const error = await failureOf(client.request('/x'));
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toBeInstanceOf(Error);
    expect({ ...(error as ApiError), message: (error as ApiError).message }).toMatchObject(expected);
  });

  it.each<[string, ScriptedReply]>([
    ['502 HTML page', { status: 502, body: '<html><body>Bad gateway</body></html>', contentType: 'text/html' }],
    ['200 that is not JSON', { status: 200, body: 'OK' }],
  ])('%s → the parse failure, not ApiError, with the reply\'s status beside it', async (_name, reply) => {
    server.reply(reply);
    const error = await failureOf(client.request('/x'));
    expect(error).toBeInstanceOf(SyntaxError);
    expect(error).not.toBeInstanceOf(ApiError);
    expect(replyStatus(error)).toBe(reply.status);
  });

  it('a refused connection is the engine’s network failure', async () => {
    const closed = await startRecordingServer();
    await closed.close();
    const error = await failureOf(createApiClient(closed.origin).request('/x'));
    expect(error).toBeInstanceOf(TypeError);
    expect(error).not.toBeInstanceOf(ApiError);
    expect(replyStatus(error)).toBeNull();
  });
});
