import type { ComponentChildren } from 'preact';
import { useTexts } from '../i18n/LanguageProvider';

export function LoadingState({ label }: { label?: string }) {
  const t = useTexts();
  // A status: screen readers hear that a screen is loading without losing their place.
  return (
    <div class="loading-state" role="status">
      {label ?? t('common.loading')}
    </div>
  );
}

export function EmptyState({ title, description }: { title: ComponentChildren; description?: ComponentChildren }) {
  return (
    <div class="empty-state">
      <p class="empty-state-title">{title}</p>
      {description != null && description !== '' && <p class="empty-state-description">{description}</p>}
    </div>
  );
}

export function ErrorState({ message }: { message: string }) {
  return (
    <div class="error-state" role="alert">
      {message}
    </div>
  );
}

interface LoadedViewProps {
  loading: boolean;
  error: string | null;
  /** What stands in for the content when there is nothing to show. */
  empty: ComponentChildren;
  isEmpty: boolean;
  children: ComponentChildren;
}

// Exactly one of: the loading placeholder, the error, the empty view, the content, in that order
// of precedence.
export function LoadedView({ loading, error, empty, isEmpty, children }: LoadedViewProps) {
  if (loading) return <LoadingState />;
  if (error) return <ErrorState message={error} />;
  return <>{isEmpty ? empty : children}</>;
}
