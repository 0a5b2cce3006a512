import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import ts from 'typescript';
import { en } from './en';

// Every text a person reads comes from the catalogue. This scan finds those written inline in the
// screens, the frame and the primitives: JSX text, and string values of the props and fields that
// carry text (also as either branch of a condition), and the fallbacks of failure messages.

const WEB = join(__dirname, '..');
const FOLDERS = ['screens', 'ui', 'app'];
const TEXT_PROPS = new Set(['aria-label', 'title', 'placeholder', 'label', 'subtitle', 'description', 'alt', 'action', 'term', 'message']);
// Fields of objects that carry text; not "title", which the reply shapes name as a field of a record.
const TEXT_FIELDS = new Set(['label', 'placeholder', 'subtitle', 'description', 'message', 'failureText']);
const TEXT_CALLS = new Set(['failureText', 'setError', 'askConfirmation', 'notify', 'fail']);
// Names, not words: the same in every language.
const ALLOWED = new Set(['VELMORA']);

const hasLetters = (text: string) => /\p{L}/u.test(text);
const isKey = (text: string) => Object.prototype.hasOwnProperty.call(en, text);

function sourceFiles(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name) ? [path] : [];
  });
}

// The literal texts an expression can give: itself, either branch of a condition, either side of a fallback.
function literalTexts(node: ts.Node | undefined): ts.Node[] {
  if (!node) return [];
  if (ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node) || ts.isTemplateExpression(node)) return [node];
  if (ts.isParenthesizedExpression(node) || ts.isJsxExpression(node)) return literalTexts(node.expression);
  if (ts.isConditionalExpression(node)) return [...literalTexts(node.whenTrue), ...literalTexts(node.whenFalse)];
  if (ts.isBinaryExpression(node) && [ts.SyntaxKind.BarBarToken, ts.SyntaxKind.QuestionQuestionToken, ts.SyntaxKind.AmpersandAmpersandToken].includes(node.operatorToken.kind)) {
    return [...literalTexts(node.left), ...literalTexts(node.right)];
  }
  return [];
}

function textOf(node: ts.Node, source: ts.SourceFile): string {
  if (ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node)) return node.text;
  if (ts.isTemplateExpression(node)) return [node.head.text, ...node.templateSpans.map((span) => span.literal.text)].join(' ');
  return node.getText(source);
}

/** Inline texts of one file, as "file:line: text". */
export function inlineTexts(path: string, code = readFileSync(path, 'utf8')): string[] {
  const source = ts.createSourceFile(path, code, ts.ScriptTarget.Latest, true, path.endsWith('x') ? ts.ScriptKind.TSX : ts.ScriptKind.TS);
  const found: string[] = [];
  const report = (node: ts.Node, text: string) => {
    const trimmed = text.trim();
    if (!hasLetters(trimmed) || ALLOWED.has(trimmed) || isKey(trimmed)) return;
    const { line } = source.getLineAndCharacterOfPosition(node.getStart(source));
    found.push(`${relative(WEB, path)}:${line + 1}: ${trimmed}`);
  };
  const reportLiterals = (node: ts.Node | undefined) => {
    for (const literal of literalTexts(node)) report(literal, textOf(literal, source));
  };
  const visit = (node: ts.Node) => {
    if (ts.isJsxText(node)) report(node, node.text);
    else if (ts.isJsxExpression(node) && node.parent && (ts.isJsxElement(node.parent) || ts.isJsxFragment(node.parent))) reportLiterals(node.expression);
    else if (ts.isJsxAttribute(node) && TEXT_PROPS.has(node.name.getText(source))) reportLiterals(node.initializer);
    else if (ts.isPropertyAssignment(node) && TEXT_FIELDS.has(node.name.getText(source))) reportLiterals(node.initializer);
    else if (ts.isCallExpression(node)) {
      const callee = node.expression;
      const name = ts.isIdentifier(callee) ? callee.text : ts.isPropertyAccessExpression(callee) ? callee.name.text : '';
      if (TEXT_CALLS.has(name)) node.arguments.forEach(reportLiterals);
    }
    ts.forEachChild(node, visit);
  };
  visit(source);
  return found;
}

describe('texts outside the catalogue', () => {
  it('finds texts of each kind, and none that come from the catalogue or are not words', () => {
    const sample = `
      const x = <p title="Hello there" aria-label={busy ? 'Wait' : t('common.back')}>Some text {'More'} {count}</p>;
      const y = { failureText: 'Failed to load', label: 'nav.map' };
      setError(failureText(failure, 'Went wrong'));
      const z = <span placeholder="+254…">VELMORA {t('common.close')} · 123</span>;
    `;
    expect(inlineTexts(join(WEB, 'screens/sample.tsx'), sample).map((entry) => entry.replace(/^.*: /, ''))).toEqual([
      'Hello there',
      'Wait',
      'Some text',
      'More',
      'Failed to load',
      'Went wrong',
    ]);
  });

  it.each(FOLDERS)('none in web/%s', (folder) => {
    expect(sourceFiles(join(WEB, folder)).flatMap((path) => inlineTexts(path))).toEqual([]);
  });
});
