import type { ComponentChildren } from 'preact';

export type BadgeTone = 'muted' | 'info' | 'warning' | 'accent' | 'success' | 'danger' | 'danger-solid';

export function Badge({ tone, children }: { tone: BadgeTone; children?: ComponentChildren }) {
  return <span class={`badge badge-${tone}`}>{children}</span>;
}
