// Wire timestamps are ISO 8601; people see them in the web engine's default locale form.
export function formatDateTime(iso: string): string {
  return new Date(iso).toLocaleString();
}
