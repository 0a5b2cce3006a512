export function translationModuleSource(options: {
  sourceFile: string;
  sourceName: string;
  sourceImport: string;
  translationFile: string;
  name: string;
}): Promise<string>;
