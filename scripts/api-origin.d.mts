export function parseApiOrigin(text: string): { apiOrigin: string; liveOrigin: string };
export const DEFAULT_API_ORIGIN: string;
export const BUILD_ORIGINS_FILE: string;
export function writeBuildOrigins(outDir: string, origins: { apiOrigin: string; liveOrigin: string }): void;
