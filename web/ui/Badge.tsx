import type { ComponentChildren } from 'preact';

export type BadgeTone = 'muted' | 'info' | 'warning' | 'accent' | 'success' | 'danger' | 'danger-solid';

// `kind` says what the badge shows ("Severity:") to assistive technology only; the eye reads it
// from the badge's place and colour. A badge with nothing to say (a record that came without the
// value) is not drawn at all.
export function Badge({ tone, kind, children }: { tone: BadgeTone; kind?: string; children?: ComponentChildren }) {
  if (children == null || children === '' || children === false) return null;
  return (
    <span class={`badge badge-${tone}`}>
      {kind && <span class="visually-hidden">{`${kind} `}</span>}
      {children}
    </span>
  );
}
