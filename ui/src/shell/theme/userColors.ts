import type { ColorMap, ColorSettings, PriorityKey, StatusKey } from "../../bridge";
import { hexWithAlpha } from "./hexWithAlpha";

export type { ColorMap, ColorSettings, PriorityKey, StatusKey };

export const STATUS_KEYS: readonly StatusKey[] = ["not_started", "in_progress", "done"];
export const PRIORITY_KEYS: readonly PriorityKey[] = ["high", "medium", "low"];

export const BUILT_IN_STATUS: Record<StatusKey, string> = {
  not_started: "#64748b",
  in_progress: "#3b82f6",
  done: "#22c55e",
};
export const BUILT_IN_PRIORITY: Record<PriorityKey, string> = { low: "#22c55e", medium: "#eab308", high: "#ef4444" };
export const BUILT_IN_OVERDUE = "#ef4444";

// Per status: badge colour, badge background, then highlight background, hover and ring.
const STATUS_VARIABLES: Record<StatusKey, readonly string[]> = {
  not_started: ["--status-not-started", "--status-not-started-bg", "--task-mark", "--task-mark-hover", "--task-mark-border"],
  in_progress: [
    "--status-in-progress",
    "--status-in-progress-bg",
    "--task-mark-progress",
    "--task-mark-progress-hover",
    "--task-mark-progress-border",
  ],
  done: ["--status-done", "--status-done-bg", "--task-mark-done", "--task-mark-done-hover", "--task-mark-done-border"],
};
const STATUS_ALPHAS = [1, 0.13, 0.22, 0.4, 0.62];

const present = (c: string | null | undefined): c is string => typeof c === "string" && c !== "";

/**
 * The custom properties the user's colours set on the root element; a name
 * mapped to null is removed so the palette and the built-in colours apply.
 */
export function userColorProperties(
  colors: ColorSettings | null | undefined,
  projectStatus: ColorMap<StatusKey> | null | undefined,
): Record<string, string | null> {
  const out: Record<string, string | null> = {};
  for (const status of STATUS_KEYS) {
    const own = projectStatus?.[status];
    const c = present(own) ? own : colors?.status?.[status];
    STATUS_VARIABLES[status].forEach((name, i) => {
      out[name] = present(c) ? (i === 0 ? c : hexWithAlpha(c, STATUS_ALPHAS[i]!)) : null;
    });
  }
  for (const priority of PRIORITY_KEYS) {
    const c = colors?.priority?.[priority];
    out[`--priority-${priority}`] = present(c) ? c : null;
    out[`--priority-${priority}-bg`] = present(c) ? hexWithAlpha(c, 0.13) : null;
  }
  out["--color-overdue"] = present(colors?.overdue) ? colors!.overdue! : null;
  return out;
}

export function applyProperties(properties: Record<string, string | null>, root: HTMLElement = document.documentElement): void {
  for (const [name, value] of Object.entries(properties)) {
    if (value === null) root.style.removeProperty(name);
    else root.style.setProperty(name, value);
  }
}
