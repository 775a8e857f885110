/** Texts chosen in the interface language when they are shown, and counted nouns. */
import type { Language } from './language';

/**
 * A text for the interface: fixed, or chosen by language each time it is drawn, so that a
 * message left on screen follows a change of the interface language.
 */
export type LocalText = string | ((language: Language) => string);

/** The text of `text` in `language`. */
export function inLanguage(text: LocalText, language: Language): string {
  return typeof text === 'function' ? text(language) : text;
}

/** The singular and plural forms of a noun shown after a count. */
export interface CountForms {
  readonly one: string;
  readonly other: string;
}

const rules = new Map<Language, Intl.PluralRules>();

/**
 * The form of a noun that goes with `n` in `language`, by the platform's plural rules: French
 * takes the singular for 0 and 1 ("0 mot", "1 mot"), English only for 1 ("1 word", "0 words").
 */
export function countForm(language: Language, n: number, forms: CountForms): string {
  let rule = rules.get(language);
  if (!rule) rules.set(language, (rule = new Intl.PluralRules(language)));
  return rule.select(n) === 'one' ? forms.one : forms.other;
}
