import type { ApiCatalogue } from '../api/catalogue';
import { ApiError } from '../api/transport';
import { useAction, type Action } from './useAction';
import { act, renderScreen } from '../../test/render';
import { deferred } from '../../test/deferred';

// The writes below go through one operation of the session, which each test answers as it needs.
const revokeDevice = vi.fn<(id: string) => Promise<unknown>>();
const api = { revokeDevice: (id: string) => revokeDevice(id) } as unknown as ApiCatalogue;

let shown: Action;
function Probe() {
  shown = useAction({ failureText: 'Revoke failed' });
  return null;
}

const settle = () => act(async () => {});
const render = () => renderScreen(<Probe />, { session: { api } });

describe('the action hook', () => {
  beforeEach(() => {
    revokeDevice.mockReset();
  });

  it.each<[string, unknown, string]>([
    ['the failure\'s own message', new ApiError(409, 'conflict', 'Already revoked'), 'Already revoked'],
    ['the screen\'s text for an error without a message', new ApiError(500, 'internal', ''), 'Revoke failed'],
    ['the screen\'s text for something that is not an error', 'boom', 'Revoke failed'],
  ])('is busy while the write runs, then shows its failure as %s', async (_name, failure, text) => {
    const reply = deferred<unknown>();
    revokeDevice.mockReturnValue(reply.promise);
    render();
    const then = vi.fn();
    let settled: Promise<void> = Promise.resolve();
    act(() => {
      settled = shown.run((operations) => operations.revokeDevice('dev-1'), then);
    });
    expect(shown).toMatchObject({ busy: true, error: null });
    await act(async () => reply.reject(failure));
    await settled;
    expect(shown).toMatchObject({ busy: false, error: text });
    expect(then).not.toHaveBeenCalled();
  });

  it('hands the reply to the screen and takes away the message of the action before', async () => {
    revokeDevice.mockRejectedValueOnce(new ApiError(500, 'internal', 'Database offline')).mockResolvedValueOnce({ ok: true });
    render();
    await act(() => shown.run((operations) => operations.revokeDevice('dev-1')));
    expect(shown.error).toBe('Database offline');
    const then = vi.fn();
    const second = deferred<void>();
    act(() => {
      void shown.run((operations) => operations.revokeDevice('dev-2'), then).then(second.resolve);
    });
    expect(shown).toMatchObject({ busy: true, error: null });
    await act(() => second.promise);
    expect(then).toHaveBeenCalledWith({ ok: true });
    expect(shown).toMatchObject({ busy: false, error: null });
  });

  it('drops the reply of an action that a newer one has overtaken, and stays busy until the newest settles', async () => {
    const older = deferred<unknown>();
    const newer = deferred<unknown>();
    revokeDevice.mockReturnValueOnce(older.promise).mockReturnValueOnce(newer.promise);
    render();
    const thenOlder = vi.fn();
    const thenNewer = vi.fn();
    act(() => {
      void shown.run((operations) => operations.revokeDevice('a'), thenOlder);
      void shown.run((operations) => operations.revokeDevice('b'), thenNewer);
    });
    await act(async () => older.reject(new ApiError(500, 'internal', 'Old failure')));
    expect(shown).toMatchObject({ busy: true, error: null });
    await act(async () => older.resolve('ignored'));
    await act(async () => newer.resolve('b done'));
    expect(thenOlder).not.toHaveBeenCalled();
    expect(thenNewer).toHaveBeenCalledWith('b done');
    expect(shown).toMatchObject({ busy: false, error: null });
  });

  it('drops a reply that arrives after the screen has gone', async () => {
    const reply = deferred<unknown>();
    revokeDevice.mockReturnValue(reply.promise);
    const view = render();
    const then = vi.fn();
    act(() => {
      void shown.run((operations) => operations.revokeDevice('dev-1'), then);
    });
    view.unmount();
    await act(async () => reply.resolve('late'));
    await settle();
    expect(then).not.toHaveBeenCalled();
  });

  it('shows a message of the screen\'s own until the next action, which takes it away', async () => {
    revokeDevice.mockResolvedValue(null);
    render();
    act(() => shown.fail('Choose an organisation and category.'));
    expect(shown).toMatchObject({ busy: false, error: 'Choose an organisation and category.' });
    await act(() => shown.run((operations) => operations.revokeDevice('dev-1')));
    expect(shown.error).toBeNull();
    act(() => shown.fail('Again'));
    act(() => shown.clearError());
    expect(shown.error).toBeNull();
  });
});
