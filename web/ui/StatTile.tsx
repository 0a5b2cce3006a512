import type { ComponentChildren } from 'preact';
import { Card } from './Card';

export function StatTile({ value, label }: { value: ComponentChildren; label: ComponentChildren }) {
  return (
    <Card class="stat-tile">
      <div class="stat-value">{value}</div>
      <div class="stat-label">{label}</div>
    </Card>
  );
}
