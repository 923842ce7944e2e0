import { useEffect } from "react";
import { applyLanguage, getLanguage } from "../../shell/i18n";
import { useStore } from "../../store";

/** The page speaks the store's language: the core chose it at hydration, and `setLanguage` changes it. */
export function useLanguageSync(): void {
  const language = useStore((s) => s.language);
  useEffect(() => {
    if (typeof language === "string" && language !== "" && language !== getLanguage()) applyLanguage(language);
  }, [language]);
}
