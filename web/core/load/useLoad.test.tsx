import { cleanup, screen } from '@testing-library/preact';
import { useState } from 'preact/hooks';
import type { ApiRequests } from '../api/catalogue';
import { checkReplies } from '../api/replies';
import { PageFailure } from '../api/failure';
import { ApiError, ConnectionFailure } from '../api/transport';
import { requestReload } from './reloadSignal';
import { useLoad, type Loaded, type LoadSpec } from './useLoad';
import { act, renderScreen } from '../../test/render';
import { deferred } from '../../test/deferred';
import { en } from '../../i18n/en';

const UNREADABLE_REPLY = en['failure.unreadableReply'];

// The loads below go through one operation of the session, which each test answers as it needs;
// its replies are checked as the catalogue checks them (any list of records will do).
const devices = vi.fn<() => Promise<unknown>>();
const api = checkReplies({ counties: () => devices() } as unknown as ApiRequests);

type Rows = Record<string, unknown>[];
let shown: Loaded<Rows>;
function Probe(props: Partial<LoadSpec<Rows>>) {
  shown = useLoad({
    load: (operations) => operations.counties(),
    failureText: 'Failed to load devices',
    ...props,
  });
  return <p data-testid="ids">{(shown.data ?? []).map((item) => String(item.id)).join(',')}</p>;
}

const ids = () => screen.getByTestId('ids').textContent;
const settle = () => act(async () => {});

describe('the loading hook', () => {
  // A function returned from here would be taken as the test's teardown.
  beforeEach(() => {
    devices.mockReset();
  });

  it.each<[string, () => void, string]>([
    ['the failure\'s own message', () => devices.mockRejectedValue(new ApiError(500, 'internal', 'Database offline')), 'Database offline'],
    ['the screen\'s text for an error without a message', () => devices.mockRejectedValue(new ApiError(500, 'internal', '')), 'Failed to load devices'],
    ['the screen\'s text for something that is not an error', () => devices.mockRejectedValue('boom'), 'Failed to load devices'],
    ['the unreadable-reply text for a reply of the wrong shape', () => devices.mockResolvedValue({ items: [{ id: 'a record' }] }), UNREADABLE_REPLY],
    [
      'the unreadable-reply text for a load that throws at once',
      () =>
        devices.mockImplementation(() => {
          throw new PageFailure(UNREADABLE_REPLY);
        }),
      UNREADABLE_REPLY,
    ],
  ])('shows a failed load as %s, never as nothing', async (_name, arrange, text) => {
    arrange();
    renderScreen(<Probe />, { session: { api } });
    await settle();
    expect(shown).toMatchObject({ error: text, data: null, loading: false });
  });

  it('a load that succeeds takes away the message of a load that failed before it', async () => {
    devices.mockRejectedValueOnce(new ApiError(503, 'unavailable', 'Try later')).mockResolvedValueOnce([{ id: 'a' }]);
    renderScreen(<Probe />, { session: { api } });
    await settle();
    expect(shown).toMatchObject({ error: 'Try later', data: null, loading: false });
    act(() => requestReload());
    await settle();
    expect(shown).toMatchObject({ error: null, data: [{ id: 'a' }], loading: false });
  });

  it('a failed refresh keeps the data shown and says why', async () => {
    devices.mockResolvedValueOnce([{ id: 'a' }]).mockRejectedValueOnce(new ApiError(503, 'unavailable', 'Try later'));
    renderScreen(<Probe />, { session: { api } });
    await settle();
    act(() => shown.reload());
    await settle();
    // The message is not shown over the data: the screen's line says the refresh failed instead.
    expect(shown).toMatchObject({ error: null, refreshFailed: true, data: [{ id: 'a' }], loading: false });
  });

  it('a silent first load falls back to no data; a failed refresh of either kind keeps the data, until the next good load', async () => {
    devices.mockRejectedValueOnce(new ApiError(403, 'forbidden', 'No'));
    renderScreen(<Probe failureText={null} />, { session: { api } });
    await settle();
    expect(shown).toMatchObject({ error: null, data: null, loading: false, loadedAt: null, refreshFailed: false });
    for (const [failureText, failure] of [[null, new ApiError(403, 'forbidden', 'No')], ['Failed', new ConnectionFailure()]] as const) {
      cleanup();
      devices.mockResolvedValueOnce([{ id: 'a' }]).mockRejectedValueOnce(failure).mockResolvedValueOnce([{ id: 'b' }]);
      renderScreen(<Probe failureText={failureText} />, { session: { api } });
      await settle();
      const loadedAt = shown.loadedAt;
      expect(loadedAt).toBeGreaterThan(0);
      act(() => shown.reload());
      await settle();
      expect(shown).toMatchObject({ error: null, loading: false, loadedAt, refreshFailed: true });
      expect(ids()).toBe('a');
      act(() => shown.reload());
      await settle();
      expect(shown).toMatchObject({ error: null, refreshFailed: false });
      expect(ids()).toBe('b');
    }
  });

  it('runs one load at a time: a burst of requests costs one more load, whose reply is applied last', async () => {
    const first = deferred<unknown>();
    const second = deferred<unknown>();
    devices.mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise);
    renderScreen(<Probe />, { session: { api } });
    act(() => {
      for (let request = 0; request < 200; request += 1) shown.reload();
    });
    expect(devices).toHaveBeenCalledTimes(1);
    await act(async () => first.resolve([{ id: 'old' }]));
    expect(ids()).toBe('old');
    expect(shown.loading).toBe(true);
    expect(devices).toHaveBeenCalledTimes(2);
    await act(async () => second.resolve([{ id: 'new' }]));
    expect(ids()).toBe('new');
    expect(shown.loading).toBe(false);
    expect(devices).toHaveBeenCalledTimes(2);
  });

  it('a new key starts at once, shows nothing of the old key meanwhile, and drops the old key\'s reply', async () => {
    const forOld = deferred<unknown>();
    const forNew = deferred<unknown>();
    devices.mockResolvedValueOnce([{ id: 'first' }]).mockReturnValueOnce(forOld.promise).mockReturnValueOnce(forNew.promise);
    let changeKey: (key: string) => void = () => {};
    function Keyed() {
      const [key, setKey] = useState('one');
      changeKey = setKey;
      return <Probe keys={[key]} />;
    }
    renderScreen(<Keyed />, { session: { api } });
    await settle();
    act(() => shown.reload());
    act(() => changeKey('two'));
    expect(devices).toHaveBeenCalledTimes(3);
    expect(shown).toMatchObject({ data: null, loading: true });
    await act(async () => forNew.resolve([{ id: 'two' }]));
    await act(async () => forOld.resolve([{ id: 'one' }]));
    expect(ids()).toBe('two');
    expect(shown.loading).toBe(false);
  });

  it('reloads on a live event only when asked to', async () => {
    devices.mockResolvedValue([{ id: 'a' }]);
    const view = renderScreen(<Probe live />, { session: { api } });
    await settle();
    view.setEventCount(1);
    await settle();
    expect(devices).toHaveBeenCalledTimes(2);
    devices.mockClear();
    view.unmount();
    const quiet = renderScreen(<Probe />, { session: { api } });
    await settle();
    quiet.setEventCount(1);
    await settle();
    expect(devices).toHaveBeenCalledTimes(1);
  });

  it('answers the page-wide reload request while mounted, and not after', async () => {
    devices.mockResolvedValue([{ id: 'a' }]);
    const view = renderScreen(<Probe />, { session: { api } });
    await settle();
    act(() => requestReload());
    await settle();
    expect(devices).toHaveBeenCalledTimes(2);
    view.unmount();
    requestReload();
    expect(devices).toHaveBeenCalledTimes(2);
  });

  it('loads nothing while disabled, and nothing is shown as loading', async () => {
    renderScreen(<Probe enabled={false} />, { session: { api } });
    await settle();
    expect(devices).not.toHaveBeenCalled();
    expect(shown).toMatchObject({ data: null, error: null, loading: false });
  });
});
