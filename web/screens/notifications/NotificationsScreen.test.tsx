import { fireEvent, screen, waitFor } from '@testing-library/preact';
import { Api } from '../../core/api/catalogue';
import { ApiError, ConnectionFailure } from '../../core/api/transport';
import type { ItemsPage, NotificationItem } from '../../core/api/records';
import { act, renderScreen, signedInSession, testProfile } from '../../test/render';
import { offlineApi } from '../../core/session/offlineApi';
import { LastKnown } from '../../core/shared/lastKnown';
import { accountOf } from '../../core/shared/account';
import { NotificationsScreen } from './NotificationsScreen';
import { deferred } from '../../test/deferred';
import { wireMock } from '../../test/wireMock';
import { chooseLanguage } from '../../i18n/language';

vi.mock('../../core/api/catalogue', () => ({
  Api: { notifications: vi.fn(), markNotificationRead: vi.fn(), markAllNotificationsRead: vi.fn() },
}));

const notifications = wireMock(Api.notifications);
const markNotificationRead = wireMock(Api.markNotificationRead);
const markAllNotificationsRead = wireMock(Api.markAllNotificationsRead);

const item = (id: string, status: string, title = `Title ${id}`): NotificationItem => ({
  id,
  title,
  body: `Body ${id}`,
  status,
  createdAt: '2024-05-01T08:30:00Z',
});

const page = (...items: NotificationItem[]): ItemsPage<NotificationItem> => ({ items });

const loading = () => screen.queryByText('Loading…');
const markAllButton = () => screen.getByRole('button', { name: 'Mark all read' }) as HTMLButtonElement;
const cardOf = (title: string) => screen.getByText(title).closest('.card') as HTMLElement;
const badgeOf = (title: string) => cardOf(title).querySelector('.badge') as HTMLElement;

function renderNotifications() {
  return renderScreen(<NotificationsScreen />, { path: '/notifications' });
}

describe('notification centre', () => {
  beforeEach(() => {
    notifications.mockReset();
    markNotificationRead.mockReset();
    markAllNotificationsRead.mockReset();
  });
  afterEach(() => chooseLanguage('system'));

  it('lists the first page in reply order: each card a heading, its state in words (an unknown one as sent), read cards dimmed', async () => {
    notifications.mockResolvedValue(page(item('n1', 'unread'), item('n2', 'read'), item('n3', 'sent')));
    renderNotifications();
    expect(loading()).not.toBeNull();
    await screen.findByText('Title n1');
    expect(notifications).toHaveBeenCalledWith();
    expect(screen.getAllByText(/^Title n/).map((el) => el.textContent)).toEqual(['Title n1', 'Title n2', 'Title n3']);
    // Each title a heading holding the card's button.
    const titles = [...document.querySelectorAll('.notification-card h2 > button')].map((button) => button.textContent);
    expect(titles).toEqual(['Title n1', 'Title n2', 'Title n3']);
    expect(badgeOf('Title n1').textContent).toBe('Not read');
    expect(badgeOf('Title n1').className).toContain('badge-accent');
    expect(badgeOf('Title n2').textContent).toBe('Read');
    expect(badgeOf('Title n2').className).toContain('badge-muted');
    expect(badgeOf('Title n3').textContent).toBe('sent');
    expect(badgeOf('Title n3').className).toContain('badge-accent');
    expect(cardOf('Title n2').className).toContain('notification-read');
    expect(cardOf('Title n3').className).not.toContain('notification-read');
    expect(screen.getByText('Body n1')).toBeTruthy();
    const times = screen.getAllByText(new Date('2024-05-01T08:30:00Z').toLocaleString());
    expect(times.map((time) => [time.tagName, time.getAttribute('datetime')])).toEqual(Array(3).fill(['TIME', '2024-05-01T08:30:00Z']));
  });

  it('words the known states in Kiswahili, and an unknown one as sent', async () => {
    chooseLanguage('sw');
    notifications.mockResolvedValue(page(item('n1', 'unread'), item('n2', 'read'), item('n3', 'sent')));
    renderNotifications();
    await screen.findByText('Title n1');
    expect(['Title n1', 'Title n2', 'Title n3'].map((title) => badgeOf(title).textContent)).toEqual(['Haijasomwa', 'Imesomwa', 'sent']);
  });

  it.each([
    ['an ApiError', new ApiError(500, 'internal', 'Server exploded'), 'Server exploded'],
    ['a network failure', new ConnectionFailure(), 'No connection — check the network and try again.'],
    ['something that is not an error', 'boom', 'Failed to load notifications'],
    ['an error without a message', new Error(''), 'Failed to load notifications'],
  ])('shows %s of the load, with Mark all read still offered', async (_case, failure, message) => {
    notifications.mockRejectedValue(failure);
    markAllNotificationsRead.mockResolvedValue(undefined);
    renderNotifications();
    await screen.findByText(message);
    fireEvent.click(markAllButton());
    expect(markAllNotificationsRead).toHaveBeenCalledTimes(1);
  });

  it('with no notifications still offers Mark all read, enabled, which sends the request', async () => {
    notifications.mockResolvedValue(page());
    markAllNotificationsRead.mockResolvedValue(undefined);
    renderNotifications();
    expect(markAllButton().disabled).toBe(false);
    await screen.findByText('No notifications');
    fireEvent.click(markAllButton());
    expect(markAllNotificationsRead).toHaveBeenCalledWith();
  });

  it.each([
    ['succeeds', () => markNotificationRead.mockResolvedValue(undefined)],
    ['fails', () => markNotificationRead.mockRejectedValue(new ApiError(404, 'not_found', 'Notification not found.'))],
  ])('marking one card that %s: one request, dimmed and badged read, no reload, no error', async (_case, arrange) => {
    arrange();
    notifications.mockResolvedValue(page(item('n1', 'unread'), item('n2', 'unread')));
    renderNotifications();
    await screen.findByText('Title n1');
    // The title's button, as the keyboard presses it.
    fireEvent.click(screen.getByRole('button', { name: 'Title n1' }));
    await waitFor(() => expect(badgeOf('Title n1').textContent).toBe('Read'));
    expect(markNotificationRead).toHaveBeenCalledTimes(1);
    expect(markNotificationRead).toHaveBeenCalledWith('n1');
    expect(cardOf('Title n1').className).toContain('notification-read');
    expect(badgeOf('Title n2').textContent).toBe('Not read');
    expect(screen.queryByRole('alert')).toBeNull();
    expect(notifications).toHaveBeenCalledTimes(1);

    fireEvent.click(cardOf('Title n1'));
    await act(async () => {});
    expect(markNotificationRead).toHaveBeenCalledTimes(1);
  });

  it('two cards opened one after the other both show read, while the first mark is still on its way', async () => {
    const first = deferred<void>();
    markNotificationRead.mockReturnValueOnce(first.promise).mockResolvedValueOnce(undefined);
    notifications.mockResolvedValue(page(item('n1', 'unread'), item('n2', 'unread')));
    renderNotifications();
    await screen.findByText('Title n1');
    fireEvent.click(screen.getByRole('button', { name: 'Title n1' }));
    fireEvent.click(screen.getByRole('button', { name: 'Title n2' }));
    await act(async () => first.resolve());
    expect(['Title n1', 'Title n2'].map((title) => badgeOf(title).textContent)).toEqual(['Read', 'Read']);
    expect(markNotificationRead.mock.calls).toEqual([['n1'], ['n2']]);
  });

  it('offline, marks and "Show older" say they need a connection, send nothing and change nothing', async () => {
    const account = accountOf(testProfile.user)!;
    LastKnown.write(account, 'notifications', [item('n1', 'unread')], Date.now() - 60_000);
    const session = { status: 'offline' as const, knownAt: Date.now() - 60_000, api: offlineApi(signedInSession().api) };
    try {
      renderScreen(<NotificationsScreen />, { session });
      await screen.findByText('Title n1');
      for (const press of [() => fireEvent.click(screen.getByRole('button', { name: 'Title n1' })), () => fireEvent.click(markAllButton())]) {
        press();
        await act(async () => {});
        expect(screen.getByRole('alert').textContent).toBe('This needs a connection.');
        expect(badgeOf('Title n1').textContent).toBe('Not read');
      }
      fireEvent.click(screen.getByRole('button', { name: 'Show older' }));
      await act(async () => {});
      expect(screen.getAllByRole('alert').map((line) => line.textContent)).toEqual(['This needs a connection.', 'This needs a connection.']);
      expect([notifications, markNotificationRead, markAllNotificationsRead].map((operation) => operation.mock.calls.length)).toEqual([0, 0, 0]);
    } finally {
      LastKnown.forget(account);
    }
  });

  it('sends nothing for a card that arrived already read', async () => {
    notifications.mockResolvedValue(page(item('n1', 'read')));
    renderNotifications();
    await screen.findByText('Title n1');
    fireEvent.click(cardOf('Title n1'));
    await act(async () => {});
    expect(markNotificationRead).not.toHaveBeenCalled();
  });

  it.each([
    ['succeeds', () => markAllNotificationsRead.mockResolvedValue(undefined)],
    ['fails', () => markAllNotificationsRead.mockRejectedValue(new ConnectionFailure())],
  ])('Mark all read that %s shows every card read without a reload', async (_case, arrange) => {
    arrange();
    notifications.mockResolvedValue(page(item('n1', 'unread'), item('n2', 'delivered'), item('n3', 'read')));
    renderNotifications();
    await screen.findByText('Title n1');
    fireEvent.click(markAllButton());
    await waitFor(() => expect(screen.getAllByText('Read')).toHaveLength(3));
    expect(document.querySelectorAll('.notification-read')).toHaveLength(3);
    expect(screen.queryByRole('alert')).toBeNull();
    expect(notifications).toHaveBeenCalledTimes(1);
  });

  it('reloads on every live event with the list still shown, keeps its cards, and the server state replaces local marks', async () => {
    notifications.mockResolvedValueOnce(page(item('n1', 'unread')));
    markNotificationRead.mockRejectedValue(new Error('offline'));
    const view = renderNotifications();
    await screen.findByText('Title n1');
    fireEvent.click(cardOf('Title n1'));
    await waitFor(() => expect(badgeOf('Title n1').textContent).toBe('Read'));
    const card = cardOf('Title n1');

    const reply = deferred<ItemsPage<NotificationItem>>();
    notifications.mockReturnValueOnce(reply.promise);
    view.setEventCount(1);
    expect(notifications).toHaveBeenCalledTimes(2);
    // The list stays usable while the reload runs: a busy shift reloads it many times a minute.
    expect(loading()).toBeNull();
    expect(badgeOf('Title n1').textContent).toBe('Read');
    await act(async () => reply.resolve(page(item('n0', 'unread'), item('n1', 'unread'))));
    expect(loading()).toBeNull();
    expect(badgeOf('Title n1').textContent).toBe('Not read');
    expect(screen.getByText('Title n0')).toBeTruthy();
    // The card is updated in place, not drawn anew.
    expect(cardOf('Title n1')).toBe(card);
  });

  it('appends older pages on "Show older" until one comes back empty, and a live reload keeps them', async () => {
    notifications.mockImplementation(async (number = 1) =>
      ({ 1: page(item('n1', 'unread'), item('n2', 'unread')), 2: page(item('n3', 'unread'), item('n4', 'unread')), 3: page(item('n5', 'read')) })[
        number
      ] ?? page(),
    );
    const view = renderNotifications();
    await screen.findByText('Title n1');
    const showOlder = () => screen.getByRole('button', { name: 'Show older' });
    fireEvent.click(showOlder());
    await screen.findByText('Title n4');
    expect(notifications).toHaveBeenLastCalledWith(2);
    fireEvent.click(showOlder());
    await screen.findByText('Title n5');
    expect(screen.getAllByText(/^Title n/).map((el) => el.textContent)).toEqual(['Title n1', 'Title n2', 'Title n3', 'Title n4', 'Title n5']);

    // A new notification pushes n2 off the first page; it stays shown, once, and so does the page 2
    // that now starts with it when asked for again.
    notifications.mockImplementation(async (number = 1) =>
      number === 1 ? page(item('n0', 'unread'), item('n1', 'unread')) : number === 4 ? page(item('n5', 'read')) : page(),
    );
    view.setEventCount(1);
    await screen.findByText('Title n0');
    const titles = ['Title n0', 'Title n1', 'Title n2', 'Title n3', 'Title n4', 'Title n5'];
    expect(screen.getAllByText(/^Title n/).map((el) => el.textContent)).toEqual(titles);

    // Read marks reach the older cards too.
    markAllNotificationsRead.mockResolvedValue(undefined);
    fireEvent.click(markAllButton());
    await waitFor(() => expect(badgeOf('Title n4').textContent).toBe('Read'));

    fireEvent.click(showOlder());
    await waitFor(() => expect(notifications).toHaveBeenLastCalledWith(4));
    expect(screen.getByRole('button', { name: 'Show older' })).toBeTruthy();
    fireEvent.click(showOlder());
    await waitFor(() => expect(screen.queryByRole('button', { name: 'Show older' })).toBeNull());
    expect(notifications).toHaveBeenLastCalledWith(5);
    expect(screen.getAllByText(/^Title n/).map((el) => el.textContent)).toEqual(titles);
  });

  it('keeps "Show older" after a failed older page, with its message, and asks for the same page again', async () => {
    notifications.mockResolvedValueOnce(page(item('n1', 'unread'))).mockRejectedValueOnce(new ConnectionFailure());
    renderNotifications();
    await screen.findByText('Title n1');
    fireEvent.click(screen.getByRole('button', { name: 'Show older' }));
    expect((await screen.findByRole('alert')).textContent).toBe('No connection — check the network and try again.');
    notifications.mockResolvedValueOnce(page(item('n2', 'unread')));
    fireEvent.click(screen.getByRole('button', { name: 'Show older' }));
    await screen.findByText('Title n2');
    expect(notifications.mock.calls.slice(1)).toEqual([[2], [2]]);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('replaces a first load error with the list of a later successful load', async () => {
    notifications.mockRejectedValueOnce(new ApiError(503, 'unavailable', 'Try again later'));
    const view = renderNotifications();
    await screen.findByText('Try again later');
    notifications.mockResolvedValueOnce(page(item('n1', 'unread')));
    view.setEventCount(1);
    await screen.findByText('Title n1');
    expect(loading()).toBeNull();
    expect(screen.queryByText('Try again later')).toBeNull();
    expect(screen.getByText('Title n1')).toBeTruthy();
  });

  it('folds a burst of live events into one load after the running one, and loads again for an event after that', async () => {
    const first = deferred<ItemsPage<NotificationItem>>();
    const second = deferred<ItemsPage<NotificationItem>>();
    const third = deferred<ItemsPage<NotificationItem>>();
    notifications.mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise).mockReturnValueOnce(third.promise);
    const view = renderNotifications();
    for (let eventCount = 1; eventCount <= 50; eventCount += 1) view.setEventCount(eventCount);
    expect(notifications).toHaveBeenCalledTimes(1);

    await act(async () => first.resolve(page(item('n1', 'unread', 'First'))));
    expect(notifications).toHaveBeenCalledTimes(2);
    // The first reply is shown while the folded load runs.
    expect(loading()).toBeNull();
    expect(screen.getByText('First')).toBeTruthy();
    // An event while the folded load runs is not lost: it asks for one more.
    view.setEventCount(51);
    await act(async () => second.resolve(page(item('n2', 'unread', 'Second'))));
    expect(notifications).toHaveBeenCalledTimes(3);
    await act(async () => third.resolve(page(item('n3', 'unread', 'Third'))));
    expect(loading()).toBeNull();
    expect(screen.getByText('Third')).toBeTruthy();
    expect(notifications).toHaveBeenCalledTimes(3);
  });

  it('loads nothing without a token', async () => {
    renderScreen(<NotificationsScreen />, { session: { tokens: null, me: null, status: 'unauthenticated' } });
    await act(async () => {});
    expect(notifications).not.toHaveBeenCalled();
    expect(markAllButton()).toBeTruthy();
  });

  it.each([
    ['null', null],
    ['a list instead of a page', [item('n1', 'unread')]],
    ['a page with null items', { items: null }],
    ['a page with text items', { items: 'text' }],
  ])('shows the unreadable-reply message for a reply that is %s, with Mark all read still offered', async (_, reply) => {
    notifications.mockResolvedValue(reply as never);
    renderNotifications();
    expect((await screen.findByRole('alert')).textContent).toBe('The server sent a reply that could not be read.');
    expect(loading()).toBeNull();
    expect(screen.queryByText('No notifications')).toBeNull();
    expect(markAllButton().disabled).toBe(false);
  });
});
