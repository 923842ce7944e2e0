export { TaskPanel } from "./TaskPanel";
export type { TaskPanelProps } from "./TaskPanel";
export { TASK_DRAG_TYPE } from "./TaskCard";
export { deleteQuote, documentOrderIds, isDefaultFilters, reorderIds, shownTasks } from "./shownTasks";
export type { PanelFilters, PanelSort } from "./shownTasks";
