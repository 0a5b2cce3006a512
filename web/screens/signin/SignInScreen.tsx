import { useState } from 'preact/hooks';
import { useNavigate } from 'react-router-dom';
import { Api } from '../../core/api/catalogue';
import { useAuth } from '../../core/session/auth';
import { failureMessage } from '../../core/load/failure';
import { ShieldGlyph } from '../../ui';
import { paths } from '../../app/paths';
import './signin.css';

type Mode = 'phone' | 'email';
type Step = 'request' | 'verify';

const PURPOSE = 'login';

const MODE_TEXTS: Record<Mode, { label: string; placeholder: string }> = {
  phone: { label: 'Phone number', placeholder: '+254…' },
  email: { label: 'Email address', placeholder: 'name@example.org' },
};

// Two steps: ask for a one-time code, then type it. The identifier and the code go out exactly as
// typed. The fields are not a form, so Enter does nothing; only the buttons act.
export function SignInScreen() {
  const { loginWithOtp, loginWithEmailOtp } = useAuth();
  const navigate = useNavigate();
  const [mode, setMode] = useState<Mode>('phone');
  const [identifier, setIdentifier] = useState('');
  const [code, setCode] = useState('');
  const [step, setStep] = useState<Step>('request');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [devCode, setDevCode] = useState<string | null>(null);

  const chooseMode = (next: Mode) => {
    setMode(next);
    setStep('request');
    setCode('');
  };

  const sendCode = async () => {
    setBusy(true);
    setError(null);
    try {
      const challenge = mode === 'phone' ? await Api.requestOtp(identifier, PURPOSE) : await Api.requestEmailOtp(identifier, PURPOSE);
      setDevCode(challenge?.devCode ?? null);
      setStep('verify');
    } catch (failure) {
      setError(failureMessage(failure, 'Request failed'));
    } finally {
      setBusy(false);
    }
  };

  const verify = async () => {
    setBusy(true);
    setError(null);
    try {
      if (mode === 'phone') await loginWithOtp(identifier, code, PURPOSE);
      else await loginWithEmailOtp(identifier, code, PURPOSE);
      navigate(paths.dashboard, { replace: true });
    } catch (failure) {
      setError(failureMessage(failure, 'Verification failed'));
    } finally {
      setBusy(false);
    }
  };

  const verifying = step === 'verify';
  const disabled = busy || identifier === '' || (verifying && code === '');
  const caption = busy ? 'Please wait…' : verifying ? 'Verify & sign in' : 'Send code';

  return (
    <main class="signin">
      <div class="signin-card">
        <div class="signin-header">
          <span class="signin-mark">
            <ShieldGlyph size={22} />
          </span>
          <div>
            <h1 class="signin-title">VELMORA</h1>
            <p class="signin-tagline">One Nation. One Network. Every Second Matters.</p>
          </div>
        </div>

        <div class="signin-modes" role="group" aria-label="Sign in with">
          {(['phone', 'email'] as const).map((choice) => (
            <button
              key={choice}
              type="button"
              class={`signin-mode${mode === choice ? ' signin-mode-current' : ''}`}
              aria-pressed={mode === choice}
              onClick={() => chooseMode(choice)}
            >
              {choice === 'phone' ? 'Phone' : 'Email'}
            </button>
          ))}
        </div>

        <label class="field-label" for="signin-identifier">
          {MODE_TEXTS[mode].label}
        </label>
        <input
          id="signin-identifier"
          class="field"
          // Not type="email": the engine would trim that value, and the identifier goes out as typed.
          type={mode === 'phone' ? 'tel' : 'text'}
          inputMode={mode === 'phone' ? 'tel' : 'email'}
          placeholder={MODE_TEXTS[mode].placeholder}
          value={identifier}
          disabled={verifying}
          onInput={(event) => setIdentifier(event.currentTarget.value)}
        />

        {verifying && (
          <>
            <label class="field-label" for="signin-code">
              One-time code
            </label>
            <input
              id="signin-code"
              class="field"
              inputMode="numeric"
              autoComplete="one-time-code"
              placeholder="123456"
              value={code}
              onInput={(event) => setCode(event.currentTarget.value)}
            />
            {devCode && <p class="signin-devcode">Sandbox code: {devCode}</p>}
          </>
        )}

        {error && (
          <p class="signin-error" role="alert">
            {error}
          </p>
        )}

        <button type="button" class="signin-submit" disabled={disabled} onClick={() => void (verifying ? verify() : sendCode())}>
          {caption}
        </button>

        {verifying && (
          <button type="button" class="signin-back" onClick={() => setStep('request')}>
            Back
          </button>
        )}
      </div>
    </main>
  );
}
