// The interface language: the supported codes, the module-wide current
// language, its detection from the browser, and its application (the
// "velmora:lang" mirror in local storage and the document's lang attribute).
// Everything here runs on the page's one thread.

export const LANGUAGES = [
  { code: "en", nativeName: "English" },
  { code: "ru", nativeName: "Русский" },
] as const;

export type LanguageCode = (typeof LANGUAGES)[number]["code"];

export const FALLBACK_LANGUAGE: LanguageCode = "en";
export const LANGUAGE_MIRROR_KEY = "velmora:lang";

export function isSupportedLanguage(code: unknown): code is LanguageCode {
  return LANGUAGES.some((language) => language.code === code);
}

/**
 * The first supported code among the preferred languages, each lower-cased
 * and cut at its first "-"; "en" when none matches.
 */
export function detectLanguageFrom(preferred: readonly string[]): LanguageCode {
  for (const tag of preferred) {
    const primary = String(tag).toLowerCase().split("-")[0];
    if (isSupportedLanguage(primary)) return primary;
  }
  return FALLBACK_LANGUAGE;
}

/** From the browser's primary language, then its list of preferred languages. */
export function detectLanguage(): LanguageCode {
  if (typeof navigator === "undefined") return FALLBACK_LANGUAGE;
  const preferred: string[] = [];
  if (typeof navigator.language === "string") preferred.push(navigator.language);
  if (Array.isArray(navigator.languages)) preferred.push(...navigator.languages);
  return detectLanguageFrom(preferred);
}

function readMirror(): string | null {
  try {
    return globalThis.localStorage?.getItem(LANGUAGE_MIRROR_KEY) ?? null;
  } catch {
    return null;
  }
}

let current: LanguageCode = FALLBACK_LANGUAGE;
const listeners = new Set<() => void>();

function setCurrent(code: LanguageCode): void {
  if (code === current) return;
  current = code;
  for (const listener of [...listeners]) listener();
}

export function getLanguage(): LanguageCode {
  return current;
}

/**
 * The start rule: the mirror when it holds a supported code, else the
 * detected language. Runs when this module loads; writes nothing.
 */
export function initLanguage(): LanguageCode {
  const mirrored = readMirror();
  setCurrent(isSupportedLanguage(mirrored) ? mirrored : detectLanguage());
  return current;
}

/**
 * Makes `code` current when supported, else "en"; writes the mirror
 * (failures ignored) and sets the document's language attribute.
 */
export function applyLanguage(code: string): LanguageCode {
  const next = isSupportedLanguage(code) ? code : FALLBACK_LANGUAGE;
  try {
    globalThis.localStorage?.setItem(LANGUAGE_MIRROR_KEY, next);
  } catch {
    // Storage may be full or disabled; the language applies all the same.
  }
  if (typeof document !== "undefined") document.documentElement.lang = next;
  setCurrent(next);
  return next;
}

/** Calls `listener` after every change of the current language; returns the unsubscribe. */
export function subscribeLanguage(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

initLanguage();
