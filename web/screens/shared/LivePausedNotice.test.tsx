import { screen } from '@testing-library/preact';
import { act, renderScreen } from '../../test/render';
import { LivePausedNotice } from './LivePausedNotice';

const LINE = 'Live updates are paused — lists may be out of date.';

describe('live paused notice', () => {
  beforeEach(() => vi.useFakeTimers({ now: new Date('2024-05-01T08:30:00Z') }));
  afterEach(() => vi.useRealTimers());

  it('shows after more than 30 s without the live channel, and goes when it is live again', async () => {
    const view = renderScreen(<LivePausedNotice />, { live: { status: 'reconnecting', downSince: Date.now() } });
    await act(async () => {
      vi.advanceTimersByTime(30_000);
    });
    expect(screen.queryByText(LINE)).toBeNull();
    await act(async () => {
      vi.advanceTimersByTime(2);
    });
    expect(screen.getByRole('status').textContent).toBe(LINE);

    // Going from retrying to no network keeps the time it went down.
    await view.setLive({ status: 'offline', downSince: Date.now() - 31_000 });
    expect(screen.queryByText(LINE)).not.toBeNull();
    await view.setLive({ status: 'live', downSince: null });
    expect(screen.queryByText(LINE)).toBeNull();
  });

  it('counts from when the channel went down, not from when the screen opened', async () => {
    renderScreen(<LivePausedNotice />, { live: { status: 'offline', downSince: Date.now() - 45_000 } });
    expect(screen.getByText(LINE)).toBeTruthy();
  });

  it('stays away while the channel is live', async () => {
    renderScreen(<LivePausedNotice />);
    await act(async () => {
      vi.advanceTimersByTime(120_000);
    });
    expect(screen.queryByText(LINE)).toBeNull();
  });
});
