import { fireEvent, screen, waitFor } from '@testing-library/preact';
import { Route, Routes, useNavigate } from 'react-router-dom';
import { onReloadRequest } from '../core/load/reloadSignal';
import { act, renderScreen, signedInSession, testProfile } from '../test/render';
import { chooseLanguage } from '../i18n/language';
import { LanguageProvider } from '../i18n/LanguageProvider';
import { AppLayout } from './AppLayout';

function Broken(): never {
  throw new Error('Unexpected reply: incidents missing');
}

let navigateTo: (path: string) => void = () => {};
function NavigateHandle() {
  navigateTo = useNavigate();
  return null;
}

function renderFrame(path: string, session = signedInSession()) {
  return renderScreen(
    <LanguageProvider>
      <NavigateHandle />
      <Routes>
        <Route element={<AppLayout />}>
          <Route path="broken" element={<Broken />} />
          <Route path="report" element={<p>Report screen</p>} />
          <Route path="*" element={<p>Another screen</p>} />
        </Route>
      </Routes>
    </LanguageProvider>,
    { path, session },
  );
}

describe('the frame', () => {
  afterEach(() => chooseLanguage('system'));
  it('lists the ten entries in order as plain anchors, Alerts and Notifications with the same glyph', () => {
    const { container } = renderFrame('/report');
    const entries = [...container.querySelectorAll<HTMLAnchorElement>('.nav-entry')];
    expect(entries.map((a) => [a.textContent, a.getAttribute('href')])).toEqual([
      ['Dashboard', '#/'],
      ['Report', '#/report'],
      ['Incidents', '#/incidents'],
      ['Dispatch', '#/dispatch'],
      ['Alerts', '#/alerts'],
      ['Disasters', '#/disasters'],
      ['Map', '#/map'],
      ['Responder', '#/responder'],
      ['Notifications', '#/notifications'],
      ['Settings', '#/settings'],
    ]);
    const glyph = (label: string) => entries.find((a) => a.textContent === label)!.querySelector('svg')!.innerHTML;
    expect(glyph('Alerts')).toBe(glyph('Notifications'));
    expect(glyph('Alerts')).not.toBe(glyph('Dashboard'));
  });

  it.each([
    ['/report', 'Report'],
    ['/', 'Dashboard'],
    ['/Incidents/', 'Incidents'],
    ['/incidents/7', 'Incidents'],
  ])('marks the entry of %s as the current page', (path, current) => {
    const { container } = renderFrame(path);
    const marked = [...container.querySelectorAll('.nav-entry[aria-current="page"]')].map((a) => a.textContent);
    expect(marked).toEqual([current]);
  });

  it.each<['en' | 'sw', string, { fullName: string | null; roles: string[] }, string, string]>([
    ['en', 'a citizen', { fullName: 'Amina Otieno', roles: [] }, 'Amina Otieno', 'citizen'],
    ['sw', 'a citizen', { fullName: 'Amina Otieno', roles: [] }, 'Amina Otieno', 'raia'],
    ['en', 'a dispatcher', { fullName: 'Jo Kamau', roles: ['dispatcher', 'agency-admin', 'county-liaison'] }, 'Jo Kamau', 'dispatcher, agency administrator, county-liaison'],
    ['sw', 'a dispatcher', { fullName: 'Jo Kamau', roles: ['dispatcher', 'agency-admin', 'county-liaison'] }, 'Jo Kamau', 'mratibu wa kutuma msaada, msimamizi wa shirika, county-liaison'],
    ['en', 'a user without a name', { fullName: null, roles: ['responder'] }, '—', 'responder'],
  ])('in %s, shows %s in the user box, each role in words and an unknown one as sent', (language, _who, user, name, roles) => {
    chooseLanguage(language);
    renderFrame('/report', signedInSession({ me: { user: { ...testProfile.user, ...user } } }));
    const box = screen.getByTestId('user-box');
    expect(box.querySelector('.user-name')!.textContent).toBe(name);
    expect(box.querySelector('.user-roles')!.textContent).toBe(roles);
  });

  it('switches the theme from moon to sun and signs out at once', () => {
    const { session } = renderFrame('/report');
    const themeSwitch = screen.getByRole('button', { name: 'Switch to dark theme' });
    expect(themeSwitch.getAttribute('data-theme-glyph')).toBe('moon');
    fireEvent.click(themeSwitch);
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark');
    expect(screen.getByRole('button', { name: 'Switch to light theme' }).getAttribute('data-theme-glyph')).toBe('sun');
    fireEvent.click(screen.getByRole('button', { name: 'Sign out' }));
    expect(session.logout).toHaveBeenCalledTimes(1);
  });

  it('says when the server no longer accepts the session, and "Sign in again" signs out', () => {
    const { session } = renderFrame('/report', signedInSession({ refused: true }));
    const banner = screen.getByText('The server no longer accepts this session. Sign in again to continue.');
    expect(banner.closest('.app-content')).not.toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Sign in again' }));
    expect(session.logout).toHaveBeenCalledTimes(1);
  });

  it('shows no such banner while the server accepts the session', () => {
    renderFrame('/report');
    expect(screen.queryByText(/no longer accepts this session/)).toBeNull();
  });

  it('contains a screen that throws: its message in the content area, the sidebar still working', async () => {
    const quiet = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { container } = renderFrame('/broken');
    expect(screen.getByRole('alert').textContent).toBe('Unexpected reply: incidents missing');
    expect(container.querySelectorAll('.nav-entry')).toHaveLength(10);
    expect(screen.getByRole('button', { name: 'Sign out' })).toBeTruthy();
    navigateTo('/report');
    await waitFor(() => expect(screen.getByText('Report screen')).toBeTruthy());
    expect(screen.queryByRole('alert')).toBeNull();
    quiet.mockRestore();
  });

  it('offers "Skip to content" first, which moves focus to the content area', () => {
    const { container } = renderFrame('/report');
    const skip = screen.getByRole('button', { name: 'Skip to content' });
    expect(container.querySelector('button, a[href], [tabindex]')).toBe(skip);
    fireEvent.click(skip);
    expect(document.activeElement).toBe(screen.getByRole('main'));
    expect(screen.getByRole('main').textContent).toContain('Report screen');
  });

  it("wires the shortcuts to the sidebar's entries, the report form and the page-wide reload", () => {
    const view = renderFrame('/report');
    const reloads = vi.fn();
    const stop = onReloadRequest(reloads);
    const press = (key: string, init: KeyboardEventInit = {}) =>
      fireEvent.keyDown(document.body, { key, bubbles: true, cancelable: true, ...init });
    press('5', { code: 'Digit5', ctrlKey: true });
    expect(view.location().pathname).toBe('/alerts');
    press('0', { code: 'Digit0', ctrlKey: true });
    expect(view.location().pathname).toBe('/settings');
    press('n', { code: 'KeyN', ctrlKey: true });
    expect(view.location().pathname).toBe('/report');
    press('F5');
    expect(reloads).toHaveBeenCalledTimes(1);
    stop();
  });
});

describe("the document's title, which names the desktop window", () => {
  afterEach(() => chooseLanguage('system'));

  it('names the screen shown in the chosen language, and only the product once the frame is gone', () => {
    const view = renderFrame('/dispatch');
    expect(document.title).toBe('Dispatch — VELMORA');
    act(() => navigateTo('/'));
    expect(document.title).toBe('Dashboard — VELMORA');
    act(() => chooseLanguage('sw'));
    expect(document.title).toBe('Dashibodi — VELMORA');
    act(() => navigateTo('/settings'));
    expect(document.title).toBe('Mipangilio — VELMORA');
    view.unmount();
    expect(document.title).toBe('VELMORA');
  });

  it('leaves a screen without a sidebar entry to name itself', () => {
    renderFrame('/settings');
    document.title = 'VEL-11 — VELMORA';
    act(() => navigateTo('/incidents/inc-1'));
    expect(document.title).toBe('VEL-11 — VELMORA');
  });
});
