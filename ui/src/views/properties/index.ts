export { TaskPropertiesPopover } from "./TaskPropertiesPopover";
export type { TaskPropertiesPopoverProps } from "./TaskPropertiesPopover";
export { dueClock, pickDay, pickTime, switchExactTime } from "./dueEdits";
export { useTask } from "./useTask";
export { useBacklinks } from "./useBacklinks";
export type { Backlink } from "./useBacklinks";
