// @vitest-environment jsdom
// The one failure rule and the texts it gives, against real loopback servers: one that answers as
// scripted, one that breaks every connection, and a port nobody listens on.
import { createServer as createHttpServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { createApi } from './catalogue';
import { createApiClient } from './transport';
import { failureKind, failureText, type FailureKind } from './failure';
import { chooseLanguage } from '../../i18n/language';
import { startRecordingServer, type RecordingServer, type ScriptedReply } from '../../test/recordingServer';
import { failureOf } from '../../test/failureOf';

let scripted: RecordingServer;
let breaking: Server;
let brokenOrigin: string;
let closedOrigin: string;

const listen = async (server: Server) => {
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  return `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
};

beforeAll(async () => {
  scripted = await startRecordingServer();
  // Takes the request, then drops the connection without a reply.
  breaking = createHttpServer((request) => request.socket.destroy());
  brokenOrigin = await listen(breaking);
  const closed = createHttpServer();
  closedOrigin = await listen(closed);
  await new Promise((resolve) => closed.close(resolve));
});
afterAll(async () => {
  await scripted.close();
  breaking.closeAllConnections();
  await new Promise((resolve) => breaking.close(resolve));
});
afterEach(() => chooseLanguage('system'));

const json = (status: number, message?: string): ScriptedReply => ({
  status,
  body: JSON.stringify({ error: { code: 'x', ...(message === undefined ? {} : { message }) } }),
});
const page = (status: number): ScriptedReply => ({ status, body: '<html>Bad gateway</html>', contentType: 'text/html' });

// The profile call, whose reply is read by the catalogue like every other.
async function failureFrom(reply: ScriptedReply | 'broken' | 'no server'): Promise<unknown> {
  if (reply === 'broken') return failureOf(createApi(createApiClient(brokenOrigin), 't').me());
  if (reply === 'no server') return failureOf(createApi(createApiClient(closedOrigin), 't').me());
  scripted.reply(reply);
  return failureOf(createApi(createApiClient(scripted.origin), 't').me());
}

const FALLBACK = { en: 'Screen fallback', sw: 'Maandishi ya skrini' };
const NO_CONNECTION = { en: 'No connection — check the network and try again.', sw: 'Hakuna mtandao — angalia muunganisho kisha ujaribu tena.' };
const SERVER_DOWN = { en: 'The server is not answering right now — try again in a moment.', sw: 'Seva haijibu kwa sasa — jaribu tena baada ya muda mfupi.' };
const UNREADABLE = { en: 'The server sent a reply that could not be read.', sw: 'Seva imetuma jibu lisiloweza kusomwa.' };
const asSent = (message: string) => ({ en: message, sw: message });

describe('failureKind and failureText', () => {
  it.each<[string, ScriptedReply | 'broken' | 'no server', FailureKind, { en: string; sw: string }]>([
    ['no server at the port', 'no server', 'unreachable', NO_CONNECTION],
    ['a connection that breaks', 'broken', 'unreachable', NO_CONNECTION],
    ['a proxy page for 502', page(502), 'unreachable', SERVER_DOWN],
    ['503 with the server message', json(503, 'Down for maintenance.'), 'unreachable', asSent('Down for maintenance.')],
    ['408 without a body', { status: 408 }, 'unreachable', { en: 'Request failed (408)', sw: 'Ombi halikufaulu (408)' }],
    ['429 with a message', json(429, 'Slow down.'), 'unreachable', asSent('Slow down.')],
    ['401', json(401, 'Token expired.'), 'refused', asSent('Token expired.')],
    ['422 with the server message', json(422, 'Phone number is not valid.'), 'stated', asSent('Phone number is not valid.')],
    ['403 without a message', json(403), 'stated', { en: 'Request failed (403)', sw: 'Ombi halikufaulu (403)' }],
    ['404 as an HTML page', page(404), 'unreadable', UNREADABLE],
    ['200 that is not JSON', page(200), 'unreadable', UNREADABLE],
    ['200 of the wrong shape', { status: 200, body: '[]' }, 'unreadable', UNREADABLE],
  ])('%s', async (_name, reply, kind, texts) => {
    for (const language of ['en', 'sw'] as const) {
      chooseLanguage(language);
      const failure = await failureFrom(reply);
      expect(failureKind(failure)).toBe(kind);
      expect(failureText(failure, FALLBACK[language])).toBe(texts[language]);
    }
  });

  it('gives the screen its own text for a fault of the page, never the engine words', () => {
    chooseLanguage('sw');
    for (const fault of [new TypeError("Cannot read properties of undefined (reading 'id')"), new RangeError('Invalid time value'), 'thrown text', null]) {
      expect(failureText(fault, FALLBACK.sw)).toBe(FALLBACK.sw);
    }
  });
});
