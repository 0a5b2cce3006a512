import { afterEach, describe, expect, it, vi } from 'vitest';
import { alertForEvent, liveAlertHandler } from './liveAlert';
import { DesktopNotifier } from '../host/desktopNotifier';
import { installFakeNotification, removeNotification } from '../../test/fakeNotification';
import type { LiveEvent } from '../api/records';
import { chooseLanguage } from '../../i18n/language';

// Live events as the channel hands them on, read (every member text or absent).
const event = (members: Partial<LiveEvent>): LiveEvent => ({ title: null, body: null, message: null, incidentId: null, severity: null, ...members });

describe('title and body of a live event', () => {
  it.each<[string, Partial<LiveEvent>, string, string]>([
    ['title and body', { title: 'Responders arrived', body: 'VLM-24-0016' }, 'Responders arrived', 'VLM-24-0016'],
    ['no members', {}, 'VELMORA', 'New update: incident.updated'],
    ['message without body', { message: 'Only message' }, 'VELMORA', 'Only message'],
    ['empty body wins over message', { title: 'T', body: '', message: 'M' }, 'T', ''],
    ['empty title stays empty', { title: '', body: 'B' }, '', 'B'],
  ])('%s', (_name, members, title, body) => {
    expect(alertForEvent('incident.updated', event(members))).toMatchObject({ title, body });
  });

  it('says "new update" in the chosen language', () => {
    chooseLanguage('sw');
    try {
      expect(alertForEvent('incident.updated', event({})).body).toBe('Habari mpya: incident.updated');
    } finally {
      chooseLanguage('system');
    }
  });
});

describe('where a live event leads, and how it is shown', () => {
  it.each<[string, Partial<LiveEvent>, string | null, string | undefined, boolean]>([
    // name, members, incident, tag, stays on screen
    ['an incident', { incidentId: 'inc-0042' }, 'inc-0042', 'incident:inc-0042', false],
    ['no incident', { title: 'Drill' }, null, undefined, false],
    ['severity critical', { incidentId: 'inc-1', severity: 'critical' }, 'inc-1', 'incident:inc-1', true],
    ['severity extreme, no incident', { severity: 'extreme' }, null, undefined, true],
    ['severity high', { severity: 'high' }, null, undefined, false],
    ['severity Critical in capitals', { severity: 'Critical' }, null, undefined, false],
  ])('%s', (_name, members, incidentId, tag, requireInteraction) => {
    const alert = alertForEvent('incident.updated', event(members));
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
    expect(raiseLiveAlert('assignment.created', event({ body: 'New job' }))).toBeUndefined();
    expect(notify).toHaveBeenCalledWith('VELMORA', 'New job', expect.objectContaining({ requireInteraction: false }));
    notify.mockRestore();
  });

  it.each([
    ['the incident the event names', event({ title: 'Critical incident reported', incidentId: 'inc-7', severity: 'critical' }), '#/incident/inc-7'],
    ['the notification centre otherwise', event({ title: 'Drill' }), '#/centre'],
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
