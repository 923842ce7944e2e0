// The catalogue of visible texts: one tree per language, read from the same
// files the core compiles in (app/shell/locales/<code>.json).
//
// A key is a dot-separated path whose first part is the namespace. A leaf is
// a text (a string with {name} placeholders) or a plural entry (an object
// whose members are all CLDR plural categories, each a string receiving the
// count as {count}). Any other object is a group.

import enTree from "../../../../app/shell/locales/en.json";
import ruTree from "../../../../app/shell/locales/ru.json";

export type PluralCategory = Intl.LDMLPluralRule;
export type PluralEntry = Partial<Record<PluralCategory, string>>;
export interface CatalogueTree {
  [name: string]: string | CatalogueTree;
}

export type CatalogueEntry =
  | { kind: "text"; text: string }
  | { kind: "plural"; forms: PluralEntry }
  | { kind: "group" };

/** Parameter values by placeholder name; numbers are written as String() writes them. */
export type TextParams = Readonly<Record<string, string | number | undefined>>;

const PLURAL_CATEGORIES: readonly string[] = ["zero", "one", "two", "few", "many", "other"];

export function isPluralCategory(name: string): name is PluralCategory {
  return PLURAL_CATEGORIES.includes(name);
}

function isPluralEntry(node: CatalogueTree): boolean {
  const names = Object.keys(node);
  return names.length > 0 && names.every((name) => isPluralCategory(name) && typeof node[name] === "string");
}

/** A catalogue flattened to its keys; forms of a plural entry are not keys of their own. */
export class Catalogue {
  private readonly entries = new Map<string, CatalogueEntry>();

  constructor(tree: CatalogueTree) {
    this.add(tree, "");
  }

  /** The entry at a dot-separated key, or undefined when the path leads nowhere. */
  find(key: string): CatalogueEntry | undefined {
    return this.entries.get(key);
  }

  /** Every text and plural-entry key, sorted. */
  leafKeys(): string[] {
    const keys: string[] = [];
    for (const [key, entry] of this.entries) if (entry.kind !== "group") keys.push(key);
    return keys.sort();
  }

  private add(node: string | CatalogueTree, path: string): void {
    if (typeof node === "string") {
      this.entries.set(path, { kind: "text", text: node });
      return;
    }
    // Values the file format does not allow (numbers, arrays, null) are
    // skipped; the core's parser rejects them and its tests guard the files.
    if (typeof node !== "object" || node === null || Array.isArray(node)) return;
    if (path !== "" && isPluralEntry(node)) {
      this.entries.set(path, { kind: "plural", forms: node as PluralEntry });
      return;
    }
    if (path !== "") this.entries.set(path, { kind: "group" });
    for (const [name, child] of Object.entries(node)) this.add(child, path === "" ? name : `${path}.${name}`);
  }
}

const builtIn = {
  en: new Catalogue(enTree as CatalogueTree),
  ru: new Catalogue(ruTree as CatalogueTree),
};
const empty = new Catalogue({});

/** The catalogue shipped for a supported code; an empty one for any other code. */
export function builtInCatalogue(code: string): Catalogue {
  return code === "en" || code === "ru" ? builtIn[code] : empty;
}

const PLACEHOLDER = /\{([A-Za-z0-9_]+)\}/g;

/** Replaces each {name} that has a parameter by its text, in one pass; other placeholders stay. */
export function fillPlaceholders(text: string, params: TextParams = {}): string {
  return text.replace(PLACEHOLDER, (whole, name: string) => {
    if (!Object.prototype.hasOwnProperty.call(params, name)) return whole;
    const value = params[name];
    return value === undefined ? whole : String(value);
  });
}

/** The distinct placeholder names of a text, in order of first appearance. */
export function placeholderNames(text: string): string[] {
  const names: string[] = [];
  for (const match of text.matchAll(PLACEHOLDER)) {
    const name = match[1];
    if (name !== undefined && !names.includes(name)) names.push(name);
  }
  return names;
}

const pluralRules = new Map<string, Intl.PluralRules>();

function rulesFor(code: string): Intl.PluralRules {
  let rules = pluralRules.get(code);
  if (rules === undefined) {
    try {
      rules = new Intl.PluralRules(code);
    } catch {
      rules = new Intl.PluralRules("en");
    }
    pluralRules.set(code, rules);
  }
  return rules;
}

/** The CLDR plural category the platform's rules for the language give for the count. */
export function pluralCategory(code: string, count: number): PluralCategory {
  return rulesFor(code).select(count);
}

/** Every category the language's plural rules use, sorted. */
export function pluralCategories(code: string): PluralCategory[] {
  return [...rulesFor(code).resolvedOptions().pluralCategories].sort();
}

function lookup(current: Catalogue, fallback: Catalogue, key: string): CatalogueEntry | undefined {
  return current.find(key) ?? fallback.find(key);
}

/** `t` over explicit catalogues: a text from `current`, else `fallback`, filled; otherwise the key. */
export function translate(current: Catalogue, fallback: Catalogue, key: string, params?: TextParams): string {
  const entry = lookup(current, fallback, key);
  return entry?.kind === "text" ? fillPlaceholders(entry.text, params) : key;
}

/** `tn` over explicit catalogues; `pluralLanguage` names the plural rules. */
export function translatePlural(
  current: Catalogue,
  fallback: Catalogue,
  pluralLanguage: string,
  key: string,
  count: number,
  params?: TextParams,
): string {
  const entry = lookup(current, fallback, key);
  const withCount: TextParams = { ...params, count };
  if (entry?.kind === "text") return fillPlaceholders(entry.text, withCount);
  if (entry?.kind !== "plural") return key;
  const text = entry.forms[pluralCategory(pluralLanguage, count)] ?? entry.forms.other;
  return text === undefined ? key : fillPlaceholders(text, withCount);
}
