// What the panel lists and in which order, and the orders it stores.

import type { MirrorTask, TaskPriority, TaskStatus } from "../../store";

export type PanelSort = "default" | "dueDate" | "priority" | "status";

export interface PanelFilters {
  statuses: readonly TaskStatus[];
  priorities: readonly TaskPriority[];
  sort: PanelSort;
}

export const DEFAULT_FILTERS: PanelFilters = { statuses: [], priorities: [], sort: "default" };

export function isDefaultFilters(f: PanelFilters): boolean {
  return f.statuses.length === 0 && f.priorities.length === 0 && f.sort === "default";
}

const PRIORITY_RANK: Record<string, number> = { high: 0, medium: 1, low: 2 };
const STATUS_RANK: Record<string, number> = { not_started: 0, in_progress: 1, done: 2 };

function rankBy(sort: PanelSort): ((t: MirrorTask) => number) | null {
  switch (sort) {
    case "dueDate":
      return (t) => (typeof t.dueDate === "number" ? t.dueDate : Number.POSITIVE_INFINITY);
    case "priority":
      return (t) => PRIORITY_RANK[t.priority as string] ?? 3;
    case "status":
      return (t) => STATUS_RANK[t.status] ?? 3;
    default:
      return null;
  }
}

/** Filtered, then ordered; equal tasks keep the stored order (Array.sort is stable). */
export function shownTasks(tasks: readonly MirrorTask[], filters: PanelFilters): MirrorTask[] {
  const statuses = new Set(filters.statuses);
  const priorities = new Set(filters.priorities);
  const kept = tasks.filter(
    (t) => (statuses.size === 0 || statuses.has(t.status)) && (priorities.size === 0 || (t.priority != null && priorities.has(t.priority))),
  );
  const rank = rankBy(filters.sort);
  return rank ? kept.sort((a, b) => rank(a) - rank(b)) : kept;
}

/** Tasks in the order of their first highlight, then those without one in their current order. */
export function documentOrderIds(inDocument: readonly string[], tasks: readonly MirrorTask[]): string[] {
  const own = new Set(tasks.map((t) => t.id));
  const ordered = inDocument.filter((id, i) => own.has(id) && inDocument.indexOf(id) === i);
  const placed = new Set(ordered);
  return [...ordered, ...tasks.filter((t) => !placed.has(t.id)).map((t) => t.id)];
}

/** The full list with `dragged` moved to `target`'s position. */
export function reorderIds(ids: readonly string[], dragged: string, target: string): string[] {
  const from = ids.indexOf(dragged);
  const to = ids.indexOf(target);
  if (from < 0 || to < 0 || from === to) return [...ids];
  const next = [...ids];
  next.splice(from, 1);
  next.splice(to, 0, dragged);
  return next;
}

const QUOTE_LIMIT = 80;

/** The task's text as quoted in the delete confirmation; null when blank. */
export function deleteQuote(text: string): string | null {
  const trimmed = text.trim();
  if (!trimmed) return null;
  return trimmed.length > QUOTE_LIMIT ? `${trimmed.slice(0, QUOTE_LIMIT)}…` : trimmed;
}
