import { useEffect, useLayoutEffect, useRef } from 'preact/hooks';
import { Outlet, useLocation } from 'react-router-dom';
import { useAuth } from '../core/session/auth';
import { askConfirmation } from '../core/host/askConfirmation';
import { signOutQuestion, useOutbox } from '../core/outbox/outbox';
import { LogOutGlyph, MoonGlyph, ShieldGlyph, SunGlyph, useProductTitleOnLeave, useScreenTitle, useTheme } from '../ui';
import { requestReload } from '../core/load/reloadSignal';
import { ErrorBoundary } from './ErrorBoundary';
import { KeyboardShortcuts } from '../screens/keyboard/KeyboardShortcuts';
import { paths } from '../screens/shared/paths';
import { arrivesAtHeading, focusHeadingWhenShown } from '../screens/shared/arrival';
import { LiveStatusIndicator } from './LiveStatusIndicator';
import { OfflineBanner } from './OfflineBanner';
import { RefusedSessionBanner } from './RefusedSessionBanner';
import { screenName, sidebarEntries } from './routes';
import { useTexts } from '../i18n/LanguageProvider';
import { rolesLabel } from '../i18n/codeLabels';

function UserBox() {
  // Its roles are in the current language; a change of language redraws it.
  useTexts();
  const { me } = useAuth();
  const name = me?.user.fullName ?? '—';
  const roles = me?.user.roles ?? [];
  return (
    <div class="user-box" data-testid="user-box">
      <div class="user-name">{name}</div>
      <div class="user-roles">{rolesLabel(roles)}</div>
    </div>
  );
}

function SidebarActions() {
  const t = useTexts();
  const { logout } = useAuth();
  const { waiting } = useOutbox();
  // When the stored pair cannot be deleted the session stays as it was and the button can be
  // pressed again; the failure must not escape as an unhandled rejection. Waiting reports stay
  // for the next sign-in of the same account, but the user is asked first.
  const signOut = async () => {
    const texts = { title: t('confirm.signOutTitle'), okLabel: t('confirm.signOut'), cancelLabel: t('confirm.signOutStay') };
    if (waiting.length > 0 && !(await askConfirmation(signOutQuestion(waiting.length), texts))) return;
    logout().catch(() => {});
  };
  const { theme, toggle } = useTheme();
  return (
    <div class="sidebar-actions">
      <button
        type="button"
        class="sidebar-button"
        aria-label={theme === 'light' ? t('frame.darkTheme') : t('frame.lightTheme')}
        data-theme-glyph={theme === 'light' ? 'moon' : 'sun'}
        onClick={toggle}
      >
        {theme === 'light' ? <MoonGlyph size={16} /> : <SunGlyph size={16} />}
      </button>
      <button type="button" class="sidebar-button" aria-label={t('frame.signOut')} onClick={() => void signOut()}>
        <LogOutGlyph size={16} />
      </button>
    </div>
  );
}

// The sidebar entry of the location: its own, or that of the section it belongs to
// ("/incidents/7" is under Incidents). Matched as the routes are, ignoring case and a trailing slash.
function isCurrent(entryPath: string, pathname: string): boolean {
  const here = pathname.toLowerCase().replace(/\/+$/, '') || '/';
  return here === entryPath || (entryPath !== '/' && here.startsWith(`${entryPath}/`));
}

export function AppLayout() {
  const t = useTexts();
  const location = useLocation();
  const { pathname } = location;
  const content = useRef<HTMLElement>(null);
  const entries = sidebarEntries();
  // Screens without a sidebar entry (an incident) name themselves.
  useScreenTitle(screenName(pathname));
  useProductTitleOnLeave();
  // For the start-up timeline: the frame and its first screen are in the document.
  useLayoutEffect(() => void performance.mark('frame-drawn'), []);
  // A screen reached by signing in or by sending a report says itself through its heading.
  useEffect(() => {
    if (content.current && arrivesAtHeading(location.state)) return focusHeadingWhenShown(content.current);
  }, [location.key]);
  return (
    <div class="app-frame">
      {/* First in the tab order: a keyboard gets past the sidebar in one step. */}
      <button type="button" class="skip-link" onClick={() => content.current?.focus()}>
        {t('frame.skipToContent')}
      </button>
      <KeyboardShortcuts entries={entries} reportPath={paths.report} onReload={requestReload} />
      <aside class="sidebar">
        <div class="sidebar-brand">
          <span class="brand-mark">
            <ShieldGlyph size={18} />
          </span>
          <span class="sidebar-brand-name">VELMORA</span>
        </div>
        <nav class="sidebar-nav" aria-label={t('frame.mainNavigation')}>
          {entries.map(({ path, label, glyph: NavGlyph }) => (
            <a key={path} class="nav-entry" href={`#${path}`} aria-current={isCurrent(path, pathname) ? 'page' : undefined}>
              <NavGlyph size={16} />
              <span>{label}</span>
            </a>
          ))}
        </nav>
        <div class="sidebar-footer">
          <UserBox />
          <LiveStatusIndicator />
          <SidebarActions />
        </div>
      </aside>
      {/* Focusable so that a keyboard can scroll a screen that has nothing else to focus. */}
      <main ref={content} class="app-content" tabIndex={0}>
        <RefusedSessionBanner />
        <OfflineBanner />
        {/* Keyed on the location so that leaving a broken screen gives the next one a clean start. */}
        <ErrorBoundary key={pathname.toLowerCase()}>
          <Outlet />
        </ErrorBoundary>
      </main>
    </div>
  );
}
