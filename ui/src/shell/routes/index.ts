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
