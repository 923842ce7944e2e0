export { hexWithAlpha } from "./hexWithAlpha";
export {
  applyThemeClass,
  isThemeSetting,
  onSystemThemeChange,
  systemPrefersDark,
  THEME_MIRROR_KEY,
  themeClassFor,
  writeThemeMirror,
} from "./themeClass";
export type { ThemeClass, ThemeSetting } from "./themeClass";
export {
  applyProperties,
  BUILT_IN_OVERDUE,
  BUILT_IN_PRIORITY,
  BUILT_IN_STATUS,
  PRIORITY_KEYS,
  STATUS_KEYS,
  userColorProperties,
} from "./userColors";
export type { ColorMap, ColorSettings, PriorityKey, StatusKey } from "./userColors";
export { closeColorSettings, getColorSettingsScope, openColorSettings, subscribeColorSettings } from "./colorSettingsState";
export type { ColorSettingsScope } from "./colorSettingsState";
export { useThemeSync } from "./useThemeSync";
export { useUserColors } from "./useUserColors";
