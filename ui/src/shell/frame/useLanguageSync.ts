import { useEffect } from "react";
import { useStore } from "../../store";
import { applyLanguage, getLanguage } from "../i18n";

/** The page speaks the store's language: the core chose it at hydration, and `setLanguage` changes it. */
export function useLanguageSync(): void {
  const language = useStore((s) => s.language);
  useEffect(() => {
    if (typeof language === "string" && language !== "" && language !== getLanguage()) applyLanguage(language);
  }, [language]);
}
