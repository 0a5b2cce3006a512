import { Outlet, useLocation } from 'react-router-dom';
import { useAuth } from '../core/auth';
import { askConfirmation } from '../core/askConfirmation';
import { signOutQuestion, useOutbox } from '../core/outbox';
import { LogOutGlyph, MoonGlyph, ShieldGlyph, SunGlyph, useTheme } from '../ui';
import { ErrorBoundary } from './ErrorBoundary';
import { RefusedSessionBanner } from './RefusedSessionBanner';
import { sidebarEntries } from './routes';

function UserBox() {
  const { me } = useAuth();
  const name = me?.user.fullName ?? '—';
  const roles = me?.user.roles ?? [];
  return (
    <div class="user-box" data-testid="user-box">
      <div class="user-name">{name}</div>
      <div class="user-roles">{roles.length > 0 ? roles.join(', ') : 'citizen'}</div>
    </div>
  );
}

function SidebarActions() {
  const { logout } = useAuth();
  const { waiting } = useOutbox();
  // When the stored pair cannot be deleted the session stays as it was and the button can be
  // pressed again; the failure must not escape as an unhandled rejection. Waiting reports stay
  // for the next sign-in of the same account, but the user is asked first.
  const signOut = async () => {
    if (waiting.length > 0 && !(await askConfirmation(signOutQuestion(waiting.length)))) return;
    logout().catch(() => {});
  };
  const { theme, toggle } = useTheme();
  return (
    <div class="sidebar-actions">
      <button
        type="button"
        class="sidebar-button"
        aria-label={theme === 'light' ? 'Switch to dark theme' : 'Switch to light theme'}
        data-theme-glyph={theme === 'light' ? 'moon' : 'sun'}
        onClick={toggle}
      >
        {theme === 'light' ? <MoonGlyph size={16} /> : <SunGlyph size={16} />}
      </button>
      <button type="button" class="sidebar-button" aria-label="Sign out" onClick={() => void signOut()}>
        <LogOutGlyph size={16} />
      </button>
    </div>
  );
}

export function AppLayout() {
  const { pathname } = useLocation();
  const { me } = useAuth();
  return (
    <div class="app-frame">
      <aside class="sidebar">
        <div class="sidebar-brand">
          <span class="brand-mark">
            <ShieldGlyph size={18} />
          </span>
          <span class="sidebar-brand-name">VELMORA</span>
        </div>
        <nav class="sidebar-nav">
          {sidebarEntries(me?.user.roles ?? []).map(({ path, label, glyph: NavGlyph }) => (
            <a key={path} class="nav-entry" href={`#${path}`}>
              <NavGlyph size={16} />
              <span>{label}</span>
            </a>
          ))}
        </nav>
        <div class="sidebar-footer">
          <UserBox />
          <SidebarActions />
        </div>
      </aside>
      <main class="app-content">
        <RefusedSessionBanner />
        {/* Keyed on the location so that leaving a broken screen gives the next one a clean start. */}
        <ErrorBoundary key={pathname.toLowerCase()}>
          <Outlet />
        </ErrorBoundary>
      </main>
    </div>
  );
}
