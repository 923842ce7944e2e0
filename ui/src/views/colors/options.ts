import { t } from "../../shell/i18n";
import type { TaskPriority, TaskStatus } from "../../store";
import { PRIORITIES, priorityStyle, STATUSES, statusStyle, type ColorStyle } from "./taskColors";

export interface ColorOption<V extends string = string> {
  value: V;
  label: string;
  style: ColorStyle;
}

export function statusOptions(): ColorOption<TaskStatus>[] {
  return STATUSES.map((value) => ({ value, label: t(`status.${value}`), style: statusStyle(value) }));
}

export function priorityOptions(order: readonly TaskPriority[] = PRIORITIES): ColorOption<TaskPriority>[] {
  return order.map((value) => ({ value, label: t(`priority.${value}`), style: priorityStyle(value) }));
}
