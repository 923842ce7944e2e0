export { TaskPanel } from "./panel/TaskPanel";
export type { TaskPanelProps } from "./panel/TaskPanel";
