import { useEffect } from "react";
import { useStore } from "../../store";
import {
  applyThemeClass,
  isThemeSetting,
  onSystemThemeChange,
  systemPrefersDark,
  themeClassFor,
  writeThemeMirror,
} from "./themeClass";

/**
 * Keeps the root element's palette class in step with the store's `theme`
 * (following the platform's preference while it is `system`) and mirrors
 * the setting to local storage for the next start's first paint.
 */
export function useThemeSync(): void {
  const hydrated = useStore((s) => s.hydrated);
  const theme = useStore((s) => s.theme);
  useEffect(() => {
    // Before the snapshot the start script's class stands.
    if (!hydrated || !isThemeSetting(theme)) return;
    writeThemeMirror(theme);
    applyThemeClass(themeClassFor(theme, systemPrefersDark()));
    if (theme !== "system") return;
    return onSystemThemeChange((dark) => applyThemeClass(dark ? "dark" : "light"));
  }, [hydrated, theme]);
}
