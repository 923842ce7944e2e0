// Status and priority colours: built-in defaults, the user's `colors` and a
// project's own `statusColors`, and the style pairs views draw with. The
// styles go through custom properties so a colour set on the root (the user's)
// or on an element (a project's) wins over the built-in fallback.

import { hexWithAlpha } from "../../shell/theme/hexWithAlpha";
import { getStoreMirror, type MirrorState, type TaskPriority, type TaskStatus } from "../../store";

export const STATUSES: readonly TaskStatus[] = ["not_started", "in_progress", "done"];
export const PRIORITIES: readonly TaskPriority[] = ["low", "medium", "high"];

export const DEFAULT_STATUS_COLORS: Readonly<Record<TaskStatus, string>> = {
  not_started: "#64748b",
  in_progress: "#3b82f6",
  done: "#22c55e",
};
export const DEFAULT_PRIORITY_COLORS: Readonly<Record<TaskPriority, string>> = {
  low: "#22c55e",
  medium: "#eab308",
  high: "#ef4444",
};
export const DEFAULT_OVERDUE_COLOR = "#ef4444";
/** The edge colour of a task that has no priority. */
export const NO_PRIORITY_COLOR = "#64748b";
export const OVERDUE_COLOR_STYLE = `var(--color-overdue, ${DEFAULT_OVERDUE_COLOR})`;

export interface ColorStyle {
  color: string;
  background: string;
}

const cssName = (status: TaskStatus) => status.replace(/_/g, "-");

type ColorMap = Partial<Record<string, string | null>>;

function userColors(state: MirrorState): { status?: ColorMap; priority?: ColorMap } {
  const colors = state.colors;
  return colors && typeof colors === "object" ? (colors as { status?: ColorMap; priority?: ColorMap }) : {};
}

function projectStatusColors(state: MirrorState, projectId: string | undefined): ColorMap {
  if (!projectId) return {};
  const project = state.projects.find((p) => p.id === projectId) ?? state.trashedProjects.find((p) => p.id === projectId);
  const colors = project?.statusColors;
  return colors && typeof colors === "object" ? (colors as ColorMap) : {};
}

/** The effective status colour: the project's, else the user's, else the built-in one. */
export function statusColorIn(state: MirrorState, status: TaskStatus, projectId?: string): string {
  return projectStatusColors(state, projectId)[status] ?? userColors(state).status?.[status] ?? DEFAULT_STATUS_COLORS[status];
}

/** The effective priority colour: the user's, else the built-in one. */
export function priorityColorIn(state: MirrorState, priority: TaskPriority): string {
  return userColors(state).priority?.[priority] ?? DEFAULT_PRIORITY_COLORS[priority];
}

export function statusColor(status: TaskStatus, projectId?: string): string {
  return statusColorIn(getStoreMirror().state, status, projectId);
}

export function priorityColor(priority: TaskPriority): string {
  return priorityColorIn(getStoreMirror().state, priority);
}

export function statusStyle(status: TaskStatus): ColorStyle {
  const name = cssName(status);
  const fallback = DEFAULT_STATUS_COLORS[status];
  return { color: `var(--status-${name}, ${fallback})`, background: `var(--status-${name}-bg, ${fallback}20)` };
}

export function priorityStyle(priority: TaskPriority): ColorStyle {
  const fallback = DEFAULT_PRIORITY_COLORS[priority];
  return { color: `var(--priority-${priority}, ${fallback})`, background: `var(--priority-${priority}-bg, ${fallback}20)` };
}

/** Custom properties for an element showing one project's tasks; empty without overrides. */
export function projectStatusPropertiesIn(state: MirrorState, projectId: string): Record<string, string> {
  return statusColorProperties(projectStatusColors(state, projectId));
}

/** --status-S and --status-S-bg for each status the map colours. */
export function statusColorProperties(colors: unknown): Record<string, string> {
  if (!colors || typeof colors !== "object") return {};
  const map = colors as ColorMap;
  const properties: Record<string, string> = {};
  for (const status of STATUSES) {
    const color = map[status];
    if (!color) continue;
    properties[`--status-${cssName(status)}`] = color;
    properties[`--status-${cssName(status)}-bg`] = hexWithAlpha(color, 0.13);
  }
  return properties;
}

export function projectStatusProperties(projectId: string): Record<string, string> {
  return projectStatusPropertiesIn(getStoreMirror().state, projectId);
}
