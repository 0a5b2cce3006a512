import type { ApiCatalogue } from '../../core/api/catalogue';
import { useAuth } from '../../core/session/auth';
import { useNewestMessage } from '../../core/load/newestMessage';
import { useAction } from '../../core/load/useAction';
import { useLoad } from '../../core/load/useLoad';
import { Button, Card, ErrorState, LoadingState, PageHeader } from '../../ui';
import { BackgroundCard } from './BackgroundCard';
import { DevicesCard } from './DevicesCard';
import { ProfileCard } from './ProfileCard';
import { SessionsCard } from './SessionsCard';
import { useTexts } from '../../i18n/LanguageProvider';
import { LanguageChoice } from '../shared/LanguageChoice';
import './settings.css';
import { RefreshFailedNotice } from '../shared/RefreshFailedNotice';

// The account page: the profile as the session store holds it, the user's sessions and devices
// from the server, revoking either, and signing out. An error stays on screen until the page is
// left, so a revocation's failure is still readable after the reload that follows it.
export function SettingsScreen() {
  const t = useTexts();
  const { me, logout } = useAuth();
  const account = useLoad({
    load: (operations) => Promise.all([operations.devices(), operations.sessions()]),
    failureText: t('settings.loadFailed'),
  });
  const revocation = useAction({ failureText: t('settings.revokeFailed') });
  const error = useNewestMessage(account.error, revocation.error);
  const loaded = account.data !== null || account.error !== null;

  // The lists are loaded again whatever the outcome: they show what the server keeps.
  const revokeThenReload = (revoke: (operations: ApiCatalogue) => Promise<unknown>) => {
    void revocation.run(revoke).then(account.reload);
  };

  // Signing out is the session store's: it forgets the stored pair and the frame shows sign-in.
  // Should the pair not be deletable, the session stays and the button can be pressed again.
  const signOut = () => {
    logout().catch(() => {});
  };

  return (
    <div class="screen">
      <PageHeader
        title={t('settings.title')}
        subtitle={t('settings.subtitle')}
        actions={
          <Button variant="secondary" onClick={signOut}>
            {t('frame.signOut')}
          </Button>
        }
      />
      <RefreshFailedNotice loaded={account} />
      {error && <ErrorState message={error} />}
      <ProfileCard user={me?.user ?? null} />
      <Card class="language-card">
        <LanguageChoice id="settings-language" class="field language-field" />
      </Card>
      <BackgroundCard />
      {loaded ? (
        <div class="account-cards">
          <SessionsCard
            sessions={account.data?.[1] ?? []}
            onRevoke={(id) => revokeThenReload((operations) => operations.revokeSession(id))}
          />
          <DevicesCard
            devices={account.data?.[0] ?? []}
            onRemove={(id) => revokeThenReload((operations) => operations.revokeDevice(id))}
          />
        </div>
      ) : (
        <LoadingState />
      )}
    </div>
  );
}
