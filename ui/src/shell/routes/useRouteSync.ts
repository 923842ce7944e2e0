import { useEffect } from "react";
import { getStoreMirror, type MirrorState } from "../../store";
import { storeActions } from "../actions";
import { routeEffect, type RouteCause, type RouteContext } from "./applyRoute";
import { dashboardHref, navigate, parseRoute } from "./route";
import { listenForWorkerNavigation } from "./serviceWorkerNavigation";

/**
 * Whether two project lists hold the same ids. Most changes (an edit, a
 * rename) keep every id in its place, which is checked without building
 * anything; only a list that changed in length or order is compared as sets.
 */
export function sameProjectIds(a: readonly { id: string }[], b: readonly { id: string }[]): boolean {
  if (a === b) return true;
  if (a.length !== b.length) return false;
  let i = 0;
  while (i < a.length && a[i]!.id === b[i]!.id) i++;
  if (i === a.length) return true;
  const ids = new Set(a.map((p) => p.id));
  const others = new Set(b.map((p) => p.id));
  return ids.size === others.size && [...others].every((id) => ids.has(id));
}

function contextOf(state: MirrorState): RouteContext {
  return {
    hydrated: state.hydrated,
    liveProjectIds: new Set(state.projects.map((p) => p.id)),
    activeView: state.activeView,
    activeProjectId: state.activeProjectId,
  };
}

// Daily routes create their note once; a second application while the
// creation is on its way must not ask again.
let dailyInFlight: string | null = null;

export async function applyCurrentRoute(cause: RouteCause): Promise<void> {
  const state = getStoreMirror().state;
  const effect = routeEffect(parseRoute(window.location.hash), cause, contextOf(state));
  switch (effect.kind) {
    case "nothing":
      return;
    case "showView":
      await storeActions.setActiveView(effect.view);
      return;
    case "openProject":
      if (state.activeProjectId !== effect.projectId) await storeActions.setActiveProject(effect.projectId);
      if (state.activeView !== "project") await storeActions.setActiveView("project");
      return;
    case "openDaily": {
      if (dailyInFlight === effect.dateKey) return;
      dailyInFlight = effect.dateKey;
      try {
        const id = await storeActions.ensureDailyNote(effect.dateKey);
        await storeActions.setActiveProject(id);
        await storeActions.setActiveView("project");
      } finally {
        dailyInFlight = null;
      }
      return;
    }
    case "missingProject":
      // Drop the fragment without a history entry; the dashboard rule then gives it its address.
      window.history.replaceState(window.history.state, "", window.location.pathname + window.location.search);
      await storeActions.setActiveProject(null);
      await storeActions.setActiveView("dashboard");
      return;
  }
}

/**
 * Keeps the store in step with the address: applies the route at start,
 * on every fragment change and whenever hydration ends or the set of live
 * projects changes; gives the dashboard its address; follows the service
 * worker's navigation requests.
 */
export function useRouteSync(): void {
  useEffect(() => {
    const mirror = getStoreMirror();
    void applyCurrentRoute("startup");
    const onHash = () => void applyCurrentRoute("fragment");
    window.addEventListener("hashchange", onHash);

    let hydrated = mirror.state.hydrated;
    let projects = mirror.state.projects;
    const stop = mirror.subscribe((state) => {
      const changed = state.hydrated !== hydrated || !sameProjectIds(state.projects, projects);
      hydrated = state.hydrated;
      projects = state.projects;
      if (changed) void applyCurrentRoute("projects");
    });
    const stopWorker = listenForWorkerNavigation();
    return () => {
      window.removeEventListener("hashchange", onHash);
      stop();
      stopWorker();
    };
  }, []);
}

/**
 * The dashboard always has its address. Only an address that names no view
 * is replaced: any other route is still being applied, and the store will
 * follow it.
 */
export function useDashboardAddress(activeView: unknown, activeProjectId: unknown, hydrated: boolean): void {
  useEffect(() => {
    if (!hydrated || activeView !== "dashboard" || activeProjectId != null) return;
    if (parseRoute(window.location.hash).kind === "none") navigate(dashboardHref());
  }, [activeView, activeProjectId, hydrated]);
}
