import { Component } from 'preact';
import type { ComponentChildren } from 'preact';
import { ErrorState } from '../ui';
import { t } from '../i18n/language';
import { paths } from '../screens/shared/paths';

interface ErrorBoundaryProps {
  children?: ComponentChildren;
}

interface ErrorBoundaryState {
  error: unknown;
}

function describe(error: unknown): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === 'string' && error) return error;
  return t('frame.somethingWentWrong');
}

// A part of the page that throws while rendering (a reply outside the contract, say) must not
// blank the window: its place shows the error and a way back to the dashboard, which also gives
// the part a fresh start.
export class ErrorBoundary extends Component<ErrorBoundaryProps, ErrorBoundaryState> {
  state: ErrorBoundaryState = { error: null };

  static getDerivedStateFromError(error: unknown): ErrorBoundaryState {
    return { error: error ?? new Error(t('frame.somethingWentWrong')) };
  }

  render() {
    if (this.state.error == null) return <>{this.props.children}</>;
    return (
      <div class="screen">
        <ErrorState message={describe(this.state.error)} />
        <a class="error-way-back" href={`#${paths.dashboard}`} onClick={() => this.setState({ error: null })}>
          {t('frame.backToDashboard')}
        </a>
      </div>
    );
  }
}
