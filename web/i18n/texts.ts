import { en } from './en';

export type Language = 'en' | 'sw';
export type TextKey = keyof typeof en;

/** A text that changes with a number: one form per plural category the language uses. */
export type PluralTexts = Partial<Record<Intl.LDMLPluralRule, string>> & { other: string };

// Every language has every key of the English source, in the same form (plain or plural), so a
// key missing from a translation is a build error.
export type Catalogue = { [K in TextKey]: (typeof en)[K] extends string ? string : PluralTexts };

export type TextValues = Record<string, string | number>;
export type Translate = (key: TextKey, values?: TextValues) => string;

const PLACEHOLDER = /\{(\w+)\}/g;

// Plural rules are made once per language: lists of thousands of cards ask for them often.
const pluralRules = new Map<Language, Intl.PluralRules>();

function pluralForm(language: Language, texts: PluralTexts, count: number): string {
  let rules = pluralRules.get(language);
  if (!rules) {
    rules = new Intl.PluralRules(language);
    pluralRules.set(language, rules);
  }
  return texts[rules.select(count)] ?? texts.other;
}

/**
 * The text of `key` in `catalogue`, its `{name}` placeholders filled from `values`. A plural text
 * takes its form from `values.count`. A placeholder without a value stays as written, so that a
 * forgotten value shows instead of vanishing.
 */
export function translate(language: Language, catalogue: Catalogue, key: TextKey, values?: TextValues): string {
  const entry: string | PluralTexts = catalogue[key];
  const text = typeof entry === 'string' ? entry : pluralForm(language, entry, Number(values?.count ?? 0));
  if (!values) return text;
  return text.replace(PLACEHOLDER, (whole, name: string) => (Object.prototype.hasOwnProperty.call(values, name) ? String(values[name]) : whole));
}
