import { Component } from 'preact';
import type { ComponentChildren } from 'preact';
import { ErrorState } from '../ui';

interface ErrorBoundaryProps {
  children?: ComponentChildren;
}

interface ErrorBoundaryState {
  error: unknown;
}

function describe(error: unknown): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === 'string' && error) return error;
  return 'Something went wrong';
}

// A screen that throws while rendering (a reply outside the contract, say) must not blank the
// whole window: its place shows the error, and the frame around it keeps working.
export class ErrorBoundary extends Component<ErrorBoundaryProps, ErrorBoundaryState> {
  state: ErrorBoundaryState = { error: null };

  static getDerivedStateFromError(error: unknown): ErrorBoundaryState {
    return { error: error ?? new Error('Something went wrong') };
  }

  render() {
    if (this.state.error != null) return <ErrorState message={describe(this.state.error)} />;
    return <>{this.props.children}</>;
  }
}
