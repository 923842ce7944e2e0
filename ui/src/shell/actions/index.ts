export { storeActions } from "./storeActions";
export type { ViewName } from "./storeActions";
export { flushBeforeClose, onPageClosing } from "./pageClosing";
export { isModShortcut, shortcutChar } from "./shortcutKey";
export type { ShortcutEvent } from "./shortcutKey";
