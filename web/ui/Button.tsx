import type { ComponentChildren } from 'preact';

export type ButtonVariant = 'primary' | 'secondary' | 'danger';

export interface ButtonProps {
  children?: ComponentChildren;
  onClick?: () => void;
  variant?: ButtonVariant;
  disabled?: boolean;
  // "button" by default so that a Button never submits a form by accident.
  type?: 'button' | 'submit' | 'reset';
  class?: string;
  /** For a button that shows and hides a panel: whether the panel is shown. */
  expanded?: boolean;
  /** A name that says more than the caption, which it begins with ("Assign VEL-11" for "Assign"). */
  'aria-label'?: string;
}

export function Button({ children, onClick, variant = 'primary', disabled = false, type = 'button', class: extra, expanded, 'aria-label': label }: ButtonProps) {
  const classes = ['button', `button-${variant}`, extra ?? ''].filter(Boolean).join(' ');
  return (
    <button type={type} class={classes} disabled={disabled} aria-expanded={expanded} aria-label={label} onClick={onClick && !disabled ? () => onClick() : undefined}>
      {children}
    </button>
  );
}
