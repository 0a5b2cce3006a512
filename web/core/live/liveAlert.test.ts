import { afterEach, describe, expect, it, vi } from 'vitest';
import { alertForEvent, liveAlertHandler } from './liveAlert';
import { DesktopNotifier } from '../host/desktopNotifier';
import { installFakeNotification, removeNotification } from '../../test/fakeNotification';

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
    expect(alertForEvent('incident.updated', payload)).toMatchObject({ title, body });
  });
});

describe('where a live event leads, and how it is shown', () => {
  it.each<[string, unknown, string | null, string | undefined, boolean]>([
    // name, payload, incident, tag, stays on screen
    ['an incident', { incidentId: 'inc-0042' }, 'inc-0042', 'incident:inc-0042', false],
    ['no incident', { title: 'Drill' }, null, undefined, false],
    ['no payload', undefined, null, undefined, false],
    ['a blank incident id', { incidentId: '  ' }, null, undefined, false],
    ['a numeric incident id', { incidentId: 42 }, null, undefined, false],
    ['severity critical', { incidentId: 'inc-1', severity: 'critical' }, 'inc-1', 'incident:inc-1', true],
    ['severity extreme, no incident', { severity: 'extreme' }, null, undefined, true],
    ['severity high', { severity: 'high' }, null, undefined, false],
    ['severity Critical in capitals', { severity: 'Critical' }, null, undefined, false],
  ])('%s', (_name, payload, incidentId, tag, requireInteraction) => {
    const alert = alertForEvent('incident.updated', payload);
    expect({ incidentId: alert.incidentId, tag: alert.tag, requireInteraction: alert.requireInteraction }).toEqual({ incidentId, tag, requireInteraction });
  });
});

const raiseLiveAlert = liveAlertHandler((incidentId) => (incidentId === null ? '/centre' : `/incident/${incidentId}`));

describe('the root handler', () => {
  afterEach(() => {
    removeNotification();
    window.location.hash = '';
  });

  it('hands the alert to the notifier without waiting for it', () => {
    const notify = vi.spyOn(DesktopNotifier, 'notify').mockReturnValue(new Promise(() => {}));
    expect(raiseLiveAlert('assignment.created', { body: 'New job' })).toBeUndefined();
    expect(notify).toHaveBeenCalledWith('VELMORA', 'New job', expect.objectContaining({ requireInteraction: false }));
    notify.mockRestore();
  });

  it.each([
    ['the incident the event names', { title: 'Critical incident reported', incidentId: 'inc-7', severity: 'critical' }, '#/incident/inc-7'],
    ['the notification centre otherwise', { title: 'Drill' }, '#/centre'],
  ])('a click on the notification opens the path for %s and closes it', async (_name, payload, hash) => {
    const fake = installFakeNotification('granted');
    window.location.hash = '#/';
    raiseLiveAlert('incident.created', payload);
    await vi.waitFor(() => expect(fake.instances).toHaveLength(1));
    const [notification] = fake.instances;
    expect(window.location.hash).toBe('#/');
    notification.onclick!.call(notification, new Event('click'));
    expect(window.location.hash).toBe(hash);
    expect(notification.closed).toBe(true);
  });
});
