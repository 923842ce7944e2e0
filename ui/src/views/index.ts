export {
  DEFAULT_OVERDUE_COLOR,
  DEFAULT_PRIORITY_COLORS,
  DEFAULT_STATUS_COLORS,
  NO_PRIORITY_COLOR,
  OVERDUE_COLOR_STYLE,
  PRIORITIES,
  priorityColor,
  priorityOptions,
  priorityStyle,
  projectStatusProperties,
  STATUSES,
  statusColor,
  statusOptions,
  statusStyle,
} from "./colors";
export type { ColorOption, ColorStyle } from "./colors";
export { dueLabel } from "./due";
export type { DueLabel } from "./due";
export { DatePicker, OptionPicker, SegmentedChoice, Switch, TimePicker } from "./pickers";
export type { DatePickerProps, OptionPickerProps, TimePickerProps } from "./pickers";
export { TaskPropertiesPopover } from "./properties";
export type { TaskPropertiesPopoverProps } from "./properties";
export { MassEditPopover } from "./massEdit";
export type { MassEditPopoverProps } from "./massEdit";
export { SectionLine, TaskContextMenu, ProjectChipMenu, MoveTargetList, sameKindTargets } from "./menus";
export type { SectionLineProps, TaskContextMenuProps, ProjectChipMenuProps, MoveTarget } from "./menus";
export { TaskPanel, shownTasks, TASK_DRAG_TYPE } from "./panel";
export type { TaskPanelProps, PanelFilters, PanelSort } from "./panel";
