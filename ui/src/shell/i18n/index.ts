export {
  builtInCatalogue,
  Catalogue,
  fillPlaceholders,
  isPluralCategory,
  placeholderNames,
  pluralCategories,
  pluralCategory,
  translate,
  translatePlural,
} from "./catalogue";
export type { CatalogueEntry, CatalogueTree, PluralCategory, PluralEntry, TextParams } from "./catalogue";
export {
  applyLanguage,
  detectLanguage,
  detectLanguageFrom,
  FALLBACK_LANGUAGE,
  getLanguage,
  initLanguage,
  isSupportedLanguage,
  LANGUAGE_MIRROR_KEY,
  LANGUAGES,
  subscribeLanguage,
} from "./language";
export type { LanguageCode } from "./language";
export { t, tn } from "./t";
export { useT } from "./useT";
export type { UseT } from "./useT";
