export { setPendingHeading, peekPendingHeading, takePendingHeading, PENDING_HEADING_EVENT } from "./pendingHeading";
export type { PendingHeading } from "./pendingHeading";
export { openSettings, registerSettingsOpener } from "./settingsOpener";
