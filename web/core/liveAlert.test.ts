import { describe, expect, it, vi } from 'vitest';
import { alertForEvent, raiseLiveAlert } from './liveAlert';
import { DesktopNotifier } from './desktopNotifier';

describe('title and body of a live event', () => {
  it.each<[string, unknown, string, string]>([
    ['title and body', { title: 'Responders arrived', body: 'VLM-24-0016' }, 'Responders arrived', 'VLM-24-0016'],
    ['no payload', undefined, 'VELMORA', 'New update: incident.updated'],
    ['null payload', null, 'VELMORA', 'New update: incident.updated'],
    ['text payload', 'hello', 'VELMORA', 'New update: incident.updated'],
    ['number payload', 42, 'VELMORA', 'New update: incident.updated'],
    ['message when body is not text', { title: 'T', body: 7, message: 'From message' }, 'T', 'From message'],
    ['message without body', { message: 'Only message' }, 'VELMORA', 'Only message'],
    ['empty body wins over message', { title: 'T', body: '', message: 'M' }, 'T', ''],
    ['empty title stays empty', { title: '', body: 'B' }, '', 'B'],
    ['numeric title', { title: 3, body: 'B' }, 'VELMORA', 'B'],
    ['null members', { title: null, body: null, message: null }, 'VELMORA', 'New update: incident.updated'],
    ['array payload', ['title', 'body'], 'VELMORA', 'New update: incident.updated'],
  ])('%s', (_name, payload, title, body) => {
    expect(alertForEvent('incident.updated', payload)).toEqual({ title, body });
  });
});

it('the root handler hands the alert to the notifier without waiting for it', () => {
  const notify = vi.spyOn(DesktopNotifier, 'notify').mockReturnValue(new Promise(() => {}));
  expect(raiseLiveAlert('assignment.created', { body: 'New job' })).toBeUndefined();
  expect(notify).toHaveBeenCalledWith('VELMORA', 'New job');
  notify.mockRestore();
});
