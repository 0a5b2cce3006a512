import type { ComponentChildren } from 'preact';

export type BadgeTone = 'muted' | 'info' | 'warning' | 'accent' | 'success' | 'danger' | 'danger-solid';

// A badge with nothing to say (a record that came without the value) is not drawn at all.
export function Badge({ tone, children }: { tone: BadgeTone; children?: ComponentChildren }) {
  if (children == null || children === '' || children === false) return null;
  return <span class={`badge badge-${tone}`}>{children}</span>;
}
