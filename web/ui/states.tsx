import type { ComponentChildren } from 'preact';

export function LoadingState({ label = 'Loading…' }: { label?: string }) {
  return <div class="loading-state">{label}</div>;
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
