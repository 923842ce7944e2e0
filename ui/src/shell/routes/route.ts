export type Route =
  | { kind: "project"; projectId: string }
  | { kind: "task"; projectId: string; taskId: string }
  | { kind: "allTasks" }
  | { kind: "dashboard" }
  | { kind: "trash" }
  | { kind: "decompose" }
  | { kind: "daily"; isoDate: string }
  | { kind: "none" };

const TASK = /^\/project\/([^/]+)\/task\/([^/]+)$/;
const PROJECT = /^\/project\/([^/]+)$/;
const DAILY = /^\/daily\/(\d{4}-\d{2}-\d{2})$/;
const FIXED: Record<string, Route> = {
  "/all-tasks": { kind: "allTasks" },
  "/dashboard": { kind: "dashboard" },
  "/trash": { kind: "trash" },
  "/decompose": { kind: "decompose" },
};

export function parseRoute(text: string): Route {
  const path = text.startsWith("#") ? text.slice(1) : text;
  let m = TASK.exec(path);
  if (m) return { kind: "task", projectId: m[1]!, taskId: m[2]! };
  m = PROJECT.exec(path);
  if (m) return { kind: "project", projectId: m[1]! };
  const fixed = FIXED[path];
  if (fixed) return fixed;
  m = DAILY.exec(path);
  if (m) return { kind: "daily", isoDate: m[1]! };
  return { kind: "none" };
}

export const projectHref = (projectId: string) => `#/project/${projectId}`;
export const taskHref = (projectId: string, taskId: string) => `#/project/${projectId}/task/${taskId}`;
export const allTasksHref = () => "#/all-tasks";
export const dashboardHref = () => "#/dashboard";
export const trashHref = () => "#/trash";
export const decomposeHref = () => "#/decompose";
export const dailyHref = (dateKey: string) => `#/daily/${dateKey}`;

export function absoluteLink(route: string): string {
  return window.location.origin + window.location.pathname + window.location.search + route;
}

export function isDeepLink(url: string, base: string = window.location.href): boolean {
  let resolved: URL;
  try {
    resolved = new URL(url, base);
  } catch {
    return false;
  }
  return resolved.hash.length > 1 && parseRoute(resolved.hash).kind !== "none";
}

/** Every in-program navigation goes through here; the route listener updates the store. */
export function navigate(route: string): void {
  if (window.location.hash !== route) window.location.hash = route;
}
