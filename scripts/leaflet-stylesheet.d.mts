export function trimLeafletStylesheet(css: string): string;
