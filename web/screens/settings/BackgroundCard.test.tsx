// "When the window is closed" inside the host: the host's bridge is a fake that keeps the choices
// as the host does (start at login only with alerts kept) or refuses to.
import { fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { BackgroundCard } from './BackgroundCard';

const host = vi.hoisted(() => {
  const fake = {
    kept: { keepReceivingAlerts: false, startAtLogin: false },
    refusing: false,
    calls: [] as [string, unknown][],
    async invoke(command: string, args: Record<string, unknown>) {
      fake.calls.push([command, args]);
      if (fake.refusing) throw 'could not make /home/x/.config/autostart: Permission denied';
      if (command === 'set_background_settings') {
        const keep = args.keepReceivingAlerts === true;
        fake.kept = { keepReceivingAlerts: keep, startAtLogin: keep && args.startAtLogin === true };
      }
      return { ...fake.kept };
    },
  };
  (window as unknown as { __VELMORA_HOST__: unknown }).__VELMORA_HOST__ = fake;
  return fake;
});

const keep = () => screen.getByLabelText('Keep receiving alerts') as HTMLInputElement;
const start = () => screen.getByLabelText('Start at login') as HTMLInputElement;

beforeEach(() => {
  host.kept = { keepReceivingAlerts: false, startAtLogin: false };
  host.refusing = false;
  host.calls.length = 0;
});

describe('when the window is closed', () => {
  it('shows the kept choices, and start at login only with alerts kept', async () => {
    render(<BackgroundCard />);
    expect(screen.getByRole('heading', { name: 'When the window is closed' })).toBeTruthy();
    await waitFor(() => expect(keep().checked).toBe(false));
    expect(start().disabled).toBe(true);

    fireEvent.click(keep());
    await waitFor(() => expect(keep().checked).toBe(true));
    expect(start().disabled).toBe(false);
    fireEvent.click(start());
    await waitFor(() => expect(start().checked).toBe(true));
    expect(host.kept).toEqual({ keepReceivingAlerts: true, startAtLogin: true });

    // Alerts no longer kept: starting at login goes with them.
    fireEvent.click(keep());
    await waitFor(() => expect(keep().checked).toBe(false));
    expect(host.calls.at(-1)).toEqual(['set_background_settings', { keepReceivingAlerts: false, startAtLogin: false }]);
    expect(start().checked).toBe(false);
    expect(start().disabled).toBe(true);
  });

  it('says so when the host cannot keep a choice, and shows what it keeps', async () => {
    host.kept = { keepReceivingAlerts: true, startAtLogin: false };
    render(<BackgroundCard />);
    await waitFor(() => expect(keep().checked).toBe(true));
    host.refusing = true;
    fireEvent.click(start());
    expect((await screen.findByRole('alert')).textContent).toBe('The setting could not be changed.');
    expect(start().checked).toBe(false);
  });
});
