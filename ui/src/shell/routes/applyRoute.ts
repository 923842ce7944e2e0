import type { Route } from "./route";

export type ViewName = "project" | "dashboard" | "allTasks" | "trash" | "decompose";

/** Why the route is being applied: the first time, a fragment change, or a change of the live projects. */
export type RouteCause = "startup" | "fragment" | "projects";

export interface RouteContext {
  hydrated: boolean;
  liveProjectIds: ReadonlySet<string>;
  activeView: unknown;
  activeProjectId: unknown;
}

export type RouteEffect =
  | { kind: "nothing" }
  | { kind: "showView"; view: Exclude<ViewName, "project"> }
  | { kind: "openProject"; projectId: string }
  | { kind: "openDaily"; dateKey: string }
  | { kind: "missingProject" };

const VIEW_OF: Partial<Record<Route["kind"], Exclude<ViewName, "project">>> = {
  dashboard: "dashboard",
  allTasks: "allTasks",
  trash: "trash",
  decompose: "decompose",
};

export const dailyProjectId = (dateKey: string) => `daily-${dateKey}`;

/**
 * What applying `route` does to the store. Effects that would leave the
 * store as it is come back as "nothing", so re-applying the route in force
 * changes nothing visible.
 */
export function routeEffect(route: Route, cause: RouteCause, ctx: RouteContext): RouteEffect {
  const nothing: RouteEffect = { kind: "nothing" };
  switch (route.kind) {
    case "none":
      return cause === "fragment" && ctx.activeView !== "dashboard" ? { kind: "showView", view: "dashboard" } : nothing;
    case "daily": {
      if (!ctx.hydrated) return nothing;
      const id = dailyProjectId(route.isoDate);
      const shown = ctx.liveProjectIds.has(id) && ctx.activeProjectId === id && ctx.activeView === "project";
      return shown ? nothing : { kind: "openDaily", dateKey: route.isoDate };
    }
    case "project":
    case "task": {
      if (!ctx.liveProjectIds.has(route.projectId)) return ctx.hydrated ? { kind: "missingProject" } : nothing;
      const shown = ctx.activeProjectId === route.projectId && ctx.activeView === "project";
      return shown ? nothing : { kind: "openProject", projectId: route.projectId };
    }
    default: {
      const view = VIEW_OF[route.kind]!;
      return ctx.activeView === view ? nothing : { kind: "showView", view };
    }
  }
}
