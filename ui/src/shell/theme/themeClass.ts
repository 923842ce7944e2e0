export type ThemeSetting = "system" | "dark" | "light";
export type ThemeClass = "dark" | "light";

export const THEME_MIRROR_KEY = "velmora:theme";

const DARK_QUERY = "(prefers-color-scheme: dark)";

export function isThemeSetting(value: unknown): value is ThemeSetting {
  return value === "system" || value === "dark" || value === "light";
}

export function systemPrefersDark(): boolean {
  return typeof window !== "undefined" && typeof window.matchMedia === "function" && window.matchMedia(DARK_QUERY).matches;
}

/** The palette a setting shows; `system` follows the platform's preference. */
export function themeClassFor(setting: unknown, prefersDark: boolean): ThemeClass {
  if (setting === "dark") return "dark";
  if (setting === "light") return "light";
  return prefersDark ? "dark" : "light";
}

export function applyThemeClass(cls: ThemeClass, root: HTMLElement = document.documentElement): void {
  if (root.classList.contains(cls) && !root.classList.contains(cls === "dark" ? "light" : "dark")) return;
  root.classList.remove("dark", "light");
  root.classList.add(cls);
}

export function writeThemeMirror(setting: ThemeSetting): void {
  try {
    localStorage.setItem(THEME_MIRROR_KEY, setting);
  } catch {
    // Storage may be unavailable; the next start falls back to the preference.
  }
}

/** Calls `listener` whenever the platform's dark preference flips; returns the unsubscribe. */
export function onSystemThemeChange(listener: (prefersDark: boolean) => void): () => void {
  if (typeof window === "undefined" || typeof window.matchMedia !== "function") return () => {};
  const query = window.matchMedia(DARK_QUERY);
  const handler = (e: MediaQueryListEvent) => listener(e.matches);
  query.addEventListener("change", handler);
  return () => query.removeEventListener("change", handler);
}
