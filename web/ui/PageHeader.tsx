import type { ComponentChildren } from 'preact';

export interface PageHeaderProps {
  title: ComponentChildren;
  subtitle?: ComponentChildren;
  actions?: ComponentChildren;
}

export function PageHeader({ title, subtitle, actions }: PageHeaderProps) {
  return (
    <div class="page-header">
      <div>
        <h1 class="page-title">{title}</h1>
        {subtitle != null && subtitle !== '' && <p class="page-subtitle">{subtitle}</p>}
      </div>
      {actions != null && actions !== false && <div class="page-actions">{actions}</div>}
    </div>
  );
}
