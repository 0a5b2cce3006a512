import type { ComponentChildren } from 'preact';

export function LoadingState({ label = 'Loading…' }: { label?: string }) {
  // A status: screen readers hear that a screen is loading without losing their place.
  return (
    <div class="loading-state" role="status">
      {label}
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
