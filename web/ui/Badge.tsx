import type { ComponentChildren } from 'preact';

export type BadgeTone = 'muted' | 'info' | 'warning' | 'accent' | 'success' | 'danger' | 'danger-solid';

// `kind` says what the badge shows ("Severity:") to assistive technology only; the eye reads it
// from the badge's place and colour.
export function Badge({ tone, kind, children }: { tone: BadgeTone; kind?: string; children?: ComponentChildren }) {
  return (
    <span class={`badge badge-${tone}`}>
      {kind && <span class="visually-hidden">{`${kind} `}</span>}
      {children}
    </span>
  );
}
