import type { ComponentChildren } from 'preact';

// The text lower-cased one character at a time, with the place in `text` that each of its code
// units came from: some characters change length ("İ" becomes "i̇"), so positions found in the
// lower-cased text cannot cut the original directly.
function lowerCased(text: string): { lower: string; origin: number[] } {
  let lower = '';
  const origin: number[] = [];
  for (let at = 0; at < text.length; ) {
    const character = String.fromCodePoint(text.codePointAt(at)!);
    const folded = character.toLowerCase();
    lower += folded;
    for (let unit = 0; unit < folded.length; unit += 1) origin.push(at);
    at += character.length;
  }
  origin.push(text.length);
  return { lower, origin };
}

// Where the character that holds code unit `unit` of the lower-cased text ends in `text`.
const endOf = (origin: number[], unit: number) => {
  let next = unit + 1;
  while (origin[next] === origin[unit]) next += 1;
  return origin[next];
};

// `text` with every occurrence of `term` (ignoring letter case) marked.
export function Highlight({ text, term }: { text: string; term: string }) {
  const needle = term.trim().toLowerCase();
  if (needle === '') return <>{text}</>;
  const { lower, origin } = lowerCased(text);
  const parts: ComponentChildren[] = [];
  let from = 0;
  for (let found = lower.indexOf(needle); found !== -1; found = lower.indexOf(needle, found + needle.length)) {
    const start = origin[found];
    const end = endOf(origin, found + needle.length - 1);
    if (start < from) continue;
    if (start > from) parts.push(text.slice(from, start));
    parts.push(<mark key={start}>{text.slice(start, end)}</mark>);
    from = end;
  }
  parts.push(text.slice(from));
  return <>{parts}</>;
}
