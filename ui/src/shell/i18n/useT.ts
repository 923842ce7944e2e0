// Gives a view t, tn and the current language, and draws the view again when
// the language changes. The store's `setLanguage` goes through applyLanguage,
// so this language is the store's.

import { useMemo, useSyncExternalStore } from "react";
import { getLanguage, subscribeLanguage, type LanguageCode } from "./language";
import { t, tn } from "./t";

export interface UseT {
  language: LanguageCode;
  t: typeof t;
  tn: typeof tn;
}

export function useT(): UseT {
  const language = useSyncExternalStore(subscribeLanguage, getLanguage, getLanguage);
  return useMemo(() => ({ language, t, tn }), [language]);
}
