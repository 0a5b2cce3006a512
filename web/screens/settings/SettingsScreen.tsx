import { useEffect, useRef, useState } from 'preact/hooks';
import { Api } from '../../core/api';
import { useAuth } from '../../core/auth';
import { failureMessage } from '../../core/failure';
import type { DeviceRecord, SessionRecord } from '../../core/records';
import { Button, ErrorState, LoadingState, PageHeader } from '../../ui';
import { DevicesCard } from './DevicesCard';
import { ProfileCard } from './ProfileCard';
import { SessionsCard } from './SessionsCard';
import { readList } from '../replyShape';
import './settings.css';

const LOAD_FALLBACK = 'Failed to load account';
const REVOKE_FALLBACK = 'Revoke failed';

// The account page: the profile as the session store holds it, the user's sessions and devices
// from the server, revoking either, and signing out. An error stays on screen until the page is
// left, so a revocation's failure is still readable after the reload that follows it.
export function SettingsScreen() {
  const { me, tokens, logout } = useAuth();
  const token = tokens?.accessToken ?? null;
  const [devices, setDevices] = useState<DeviceRecord[]>([]);
  const [sessions, setSessions] = useState<SessionRecord[]>([]);
  const [error, setError] = useState('');
  const [loaded, setLoaded] = useState(false);
  // Loads overlap when revocations follow each other; a reply older than the one shown is dropped
  // so that a revoked row never comes back.
  const started = useRef(0);
  const applied = useRef(0);
  const mounted = useRef(true);
  useEffect(
    () => () => {
      mounted.current = false;
    },
    [],
  );

  // An empty message counts as no error and leaves an earlier one in place.
  const showFailure = (failure: unknown, fallback: string) => {
    const message = failureMessage(failure, fallback);
    if (message && mounted.current) setError(message);
  };

  const load = async (accessToken: string) => {
    const current = ++started.current;
    let outcome: { lists: [DeviceRecord[], SessionRecord[]] } | { failure: unknown };
    try {
      outcome = {
        lists: await Promise.all([
          Api.devices(accessToken).then((reply) => readList<DeviceRecord>(reply, { id: 'text' })),
          Api.sessions(accessToken).then((reply) => readList<SessionRecord>(reply, { id: 'text' })),
        ]),
      };
    } catch (failure) {
      outcome = { failure };
    }
    if (!mounted.current || current <= applied.current) return;
    applied.current = current;
    if ('lists' in outcome) {
      setDevices(outcome.lists[0]);
      setSessions(outcome.lists[1]);
    } else {
      showFailure(outcome.failure, LOAD_FALLBACK);
    }
    setLoaded(true);
  };

  useEffect(() => {
    if (token) void load(token);
  }, [token]);

  const revokeThenReload = async (revoke: (accessToken: string) => Promise<unknown>) => {
    if (!token) return;
    try {
      await revoke(token);
    } catch (failure) {
      showFailure(failure, REVOKE_FALLBACK);
    }
    await load(token);
  };

  // Signing out is the session store's: it forgets the stored pair and the frame shows sign-in.
  // Should the pair not be deletable, the session stays and the button can be pressed again.
  const signOut = () => {
    logout().catch(() => {});
  };

  return (
    <div class="screen">
      <PageHeader
        title="Account & security"
        subtitle="Profile, sessions and devices"
        actions={
          <Button variant="secondary" onClick={signOut}>
            Sign out
          </Button>
        }
      />
      {error && <ErrorState message={error} />}
      <ProfileCard user={me?.user ?? null} />
      {loaded ? (
        <div class="account-cards">
          <SessionsCard
            sessions={sessions}
            onRevoke={(id) => void revokeThenReload((accessToken) => Api.revokeSession(accessToken, id))}
          />
          <DevicesCard
            devices={devices}
            onRemove={(id) => void revokeThenReload((accessToken) => Api.revokeDevice(accessToken, id))}
          />
        </div>
      ) : (
        <LoadingState />
      )}
    </div>
  );
}
