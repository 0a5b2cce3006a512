export function parseApiOrigin(text: string): { apiOrigin: string; liveOrigin: string };
export const DEFAULT_API_ORIGIN: string;
