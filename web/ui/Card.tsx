import type { ComponentChildren, JSX } from 'preact';

export interface CardProps {
  children?: ComponentChildren;
  onClick?: () => void;
  class?: string;
  style?: JSX.CSSProperties | string;
}

export function Card({ children, onClick, class: extra, style }: CardProps) {
  const classes = ['card', onClick ? 'card-clickable' : '', extra ?? ''].filter(Boolean).join(' ');
  return (
    <div class={classes} style={style} onClick={onClick ? () => onClick() : undefined}>
      {children}
    </div>
  );
}
