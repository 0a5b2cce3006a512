import { useEffect, useRef, useState } from 'preact/hooks';
import { useLocation, useNavigate } from 'react-router-dom';
import { Api } from '../../core/api/catalogue';
import { useAuth } from '../../core/session/auth';
import { useAction } from '../../core/load/useAction';
import { ShieldGlyph } from '../../ui';
import { paths } from '../shared/paths';
import { arrivalState, signInTarget } from '../shared/arrival';
import { useTexts } from '../../i18n/LanguageProvider';
import { LanguageChoice } from '../shared/LanguageChoice';
import './signin.css';

type Mode = 'phone' | 'email';
type Step = 'request' | 'verify';

const PURPOSE = 'login';
const ERROR_ID = 'signin-error';

const MODE_TEXTS = {
  phone: { label: 'signIn.phoneLabel', placeholder: 'signIn.phonePlaceholder', name: 'signIn.phone' },
  email: { label: 'signIn.emailLabel', placeholder: 'signIn.emailPlaceholder', name: 'signIn.email' },
} as const;

// Two steps: ask for a one-time code, then type it. The identifier and the code go out exactly as
// typed. Enter in a field acts as the step's main button. Signing in leads where the guard turned
// the user away from (the report form of "Report an emergency"), else to the dashboard.
export function SignInScreen() {
  const t = useTexts();
  const { loginWithOtp, loginWithEmailOtp } = useAuth();
  const navigate = useNavigate();
  const target = signInTarget(useLocation().state);
  const codeField = useRef<HTMLInputElement>(null);
  const [mode, setMode] = useState<Mode>('phone');
  const [identifier, setIdentifier] = useState('');
  const [code, setCode] = useState('');
  const [step, setStep] = useState<Step>('request');
  const verifying = step === 'verify';
  // Both steps are one action: a step's start takes away the other's message. Its text for a
  // failure without a message of its own is the step's.
  const { run, busy, error } = useAction({ failureText: verifying ? t('signIn.verificationFailed') : t('signIn.requestFailed') });
  const [devCode, setDevCode] = useState<string | null>(null);

  const chooseMode = (next: Mode) => {
    setMode(next);
    setStep('request');
    setCode('');
  };

  // The code is asked for outside any session, with the catalogue's own operations.
  const sendCode = () =>
    run(
      () => (mode === 'phone' ? Api.requestOtp(identifier, PURPOSE) : Api.requestEmailOtp(identifier, PURPOSE)),
      (challenge) => {
        setDevCode(challenge.devCode ?? null);
        setStep('verify');
      },
    );

  // The move to the target is part of the step, not of its reply: signing in can replace this
  // screen before the reply's turn comes, and the user must still land where they were going.
  const verify = () =>
    run(async () => {
      await (mode === 'phone' ? loginWithOtp(identifier, code, PURPOSE) : loginWithEmailOtp(identifier, code, PURPOSE));
      navigate(target ?? paths.dashboard, { replace: true, state: arrivalState });
    });

  const disabled = busy || identifier === '' || (verifying && code === '');
  const caption = busy ? t('signIn.wait') : verifying ? t('signIn.verify') : t('signIn.sendCode');

  // Typing the code is the next step: the field takes the focus, so that a screen reader says so.
  useEffect(() => {
    if (verifying) codeField.current?.focus();
  }, [verifying]);

  const submit = (event: Event) => {
    event.preventDefault();
    if (!disabled) void (verifying ? verify() : sendCode());
  };

  // A failure belongs to the field of the current step.
  const fieldState = (current: boolean) => (current && error ? { 'aria-invalid': true, 'aria-describedby': ERROR_ID } : {});

  return (
    <main class="signin">
      {/* A form, so that Enter in a field sends; the checks are the screen's own. */}
      <form class="signin-card" noValidate onSubmit={submit}>
        <div class="signin-header">
          <span class="signin-mark">
            <ShieldGlyph size={22} />
          </span>
          <div>
            <h1 class="signin-title">VELMORA</h1>
            <p class="signin-tagline">{t('signIn.tagline')}</p>
          </div>
        </div>

        <div class="signin-modes" role="group" aria-label={t('signIn.with')}>
          {(['phone', 'email'] as const).map((choice) => (
            <button
              key={choice}
              type="button"
              class={`signin-mode${mode === choice ? ' signin-mode-current' : ''}`}
              aria-pressed={mode === choice}
              onClick={() => chooseMode(choice)}
            >
              {t(MODE_TEXTS[choice].name)}
            </button>
          ))}
        </div>

        <label class="field-label" for="signin-identifier">
          {t(MODE_TEXTS[mode].label)}
        </label>
        <input
          id="signin-identifier"
          class="field"
          // Not type="email": the engine would trim that value, and the identifier goes out as typed.
          type={mode === 'phone' ? 'tel' : 'text'}
          inputMode={mode === 'phone' ? 'tel' : 'email'}
          placeholder={t(MODE_TEXTS[mode].placeholder)}
          value={identifier}
          disabled={verifying}
          aria-required="true"
          {...fieldState(!verifying)}
          onInput={(event) => setIdentifier(event.currentTarget.value)}
        />

        {verifying && (
          <>
            <label class="field-label" for="signin-code">
              {t('signIn.code')}
            </label>
            <input
              ref={codeField}
              id="signin-code"
              class="field"
              inputMode="numeric"
              autoComplete="one-time-code"
              placeholder="123456"
              value={code}
              aria-required="true"
              {...fieldState(verifying)}
              onInput={(event) => setCode(event.currentTarget.value)}
            />
            {devCode && <p class="signin-devcode">{t('signIn.sandboxCode', { code: devCode })}</p>}
          </>
        )}

        {error && (
          <p id={ERROR_ID} class="signin-error" role="alert">
            {error}
          </p>
        )}

        <button type="submit" class="signin-submit" disabled={disabled}>
          {caption}
        </button>

        {verifying && (
          <button type="button" class="signin-back" onClick={() => setStep('request')}>
            {t('common.back')}
          </button>
        )}

        <div class="signin-language">
          <LanguageChoice id="signin-language" />
        </div>
      </form>
    </main>
  );
}
