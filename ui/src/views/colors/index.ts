export {
  DEFAULT_OVERDUE_COLOR,
  DEFAULT_PRIORITY_COLORS,
  DEFAULT_STATUS_COLORS,
  NO_PRIORITY_COLOR,
  OVERDUE_COLOR_STYLE,
  PRIORITIES,
  priorityColor,
  priorityColorIn,
  priorityStyle,
  projectStatusProperties,
  projectStatusPropertiesIn,
  STATUSES,
  statusColor,
  statusColorIn,
  statusColorProperties,
  statusStyle,
} from "./taskColors";
export type { ColorStyle } from "./taskColors";
export { priorityOptions, statusOptions } from "./options";
export type { ColorOption } from "./options";
