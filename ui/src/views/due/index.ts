export { dueLabel } from "./dueLabel";
export type { DueLabel } from "./dueLabel";
export { formatDate, formatTime } from "./formatDateTime";
export { userTimeZone } from "./userZone";
