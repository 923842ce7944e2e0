export {
  parseRoute,
  projectHref,
  taskHref,
  allTasksHref,
  dashboardHref,
  trashHref,
  decomposeHref,
  dailyHref,
  absoluteLink,
  isDeepLink,
  navigate,
} from "./route";
export type { Route } from "./route";
export { routeEffect, dailyProjectId } from "./applyRoute";
export type { RouteCause, RouteContext, RouteEffect } from "./applyRoute";
export { handleDocumentLinkClick, linkAction } from "./documentLinks";
export type { LinkAction } from "./documentLinks";
export { listenForWorkerNavigation, routeFromWorkerMessage } from "./serviceWorkerNavigation";
export { applyCurrentRoute, useDashboardAddress, useRouteSync } from "./useRouteSync";
