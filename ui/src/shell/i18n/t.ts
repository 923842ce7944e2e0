// `t` and `tn` in the current language, with English as the fallback.
// Neither throws: a missing key, a group, or (for t) a plural entry gives the
// key itself.

import { builtInCatalogue, translate, translatePlural, type TextParams } from "./catalogue";
import { FALLBACK_LANGUAGE, getLanguage } from "./language";

/** The text of `key` in the current language (else English) with the parameters filled in. */
export function t(key: string, params?: TextParams): string {
  return translate(builtInCatalogue(getLanguage()), builtInCatalogue(FALLBACK_LANGUAGE), key, params);
}

/**
 * Like t, with `count` added to the parameters. A plural entry gives the text
 * of the category the current language's plural rules choose for the count,
 * or its `other` text when that category is missing.
 */
export function tn(key: string, count: number, params?: TextParams): string {
  const language = getLanguage();
  return translatePlural(
    builtInCatalogue(language),
    builtInCatalogue(FALLBACK_LANGUAGE),
    language,
    key,
    count,
    params,
  );
}
