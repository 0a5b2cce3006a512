import type { ComponentChildren, JSX } from 'preact';

export interface CardProps {
  children?: ComponentChildren;
  onClick?: () => void;
  class?: string;
  style?: JSX.CSSProperties | string;
}

// A card with a click action is a button to the keyboard and to screen readers as well.
function pressOnKey(onClick: () => void) {
  return (event: KeyboardEvent) => {
    if (event.target !== event.currentTarget || (event.key !== 'Enter' && event.key !== ' ')) return;
    event.preventDefault();
    onClick();
  };
}

export function Card({ children, onClick, class: extra, style }: CardProps) {
  const classes = ['card', onClick ? 'card-clickable' : '', extra ?? ''].filter(Boolean).join(' ');
  const action = onClick ? { role: 'button' as const, tabIndex: 0, onClick: () => onClick(), onKeyDown: pressOnKey(onClick) } : {};
  return (
    <div class={classes} style={style} {...action}>
      {children}
    </div>
  );
}
