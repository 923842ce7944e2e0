import { describe, expect, it } from "vitest";
import { routeEffect, type RouteContext } from "./applyRoute";
import { linkAction } from "./documentLinks";
import { isDeepLink, parseRoute, taskHref } from "./route";
import { routeFromWorkerMessage } from "./serviceWorkerNavigation";

describe("parseRoute", () => {
  it.each([
    ["#/project/abc", { kind: "project", projectId: "abc" }],
    ["/project/abc", { kind: "project", projectId: "abc" }],
    ["#/project/p_1-x/task/t-9", { kind: "task", projectId: "p_1-x", taskId: "t-9" }],
    ["#/all-tasks", { kind: "allTasks" }],
    ["#/dashboard", { kind: "dashboard" }],
    ["#/trash", { kind: "trash" }],
    ["#/decompose", { kind: "decompose" }],
    ["#/daily/2026-03-14", { kind: "daily", isoDate: "2026-03-14" }],
    ["#/daily/2026-13-45", { kind: "daily", isoDate: "2026-13-45" }],
    ["#/daily/2026-3-14", { kind: "none" }],
    ["#/daily/2026-03-4", { kind: "none" }],
    ["#/project/", { kind: "none" }],
    ["#/project/a/task/", { kind: "none" }],
    ["#/project/a/b", { kind: "none" }],
    ["#/dashboard/", { kind: "none" }],
    ["##/trash", { kind: "none" }],
    ["", { kind: "none" }],
  ])("%s", (text, route) => {
    expect(parseRoute(text)).toEqual(route);
  });
});

describe("isDeepLink", () => {
  const base = "http://127.0.0.1:5000/index.html";
  it.each([
    ["#/trash", true],
    ["https://example.com/x#/trash", true],
    ["https://example.com/x#/nothing", false],
    ["https://example.com/x", false],
    ["http://[bad", false],
    [taskHref("p", "t"), true],
  ])("%s → %s", (url, deep) => {
    expect(isDeepLink(url, base)).toBe(deep);
  });
});

describe("links inside documents", () => {
  const base = "http://127.0.0.1:5000/";
  it.each([
    // The deep-link rule comes before the outside-link rule.
    ["https://example.com/page#/trash", { kind: "navigate", route: "#/trash" }],
    ["http://127.0.0.1:5000/#/dashboard", { kind: "navigate", route: "#/dashboard" }],
    ["http://127.0.0.1:5000/#section", { kind: "navigate", route: "#section" }],
    ["http://127.0.0.1:5000/other", { kind: "ignoreClick" }],
    ["HTTPS://Example.com/a", { kind: "open", url: "HTTPS://Example.com/a" }],
    ["mailto:someone@example.com", { kind: "open", url: "mailto:someone@example.com" }],
    ["ftp://example.com/file", { kind: "default" }],
    ["http://[bad", { kind: "default" }],
  ])("%s", (href, action) => {
    expect(linkAction(href, base)).toEqual(action);
  });
});

describe("applying a route", () => {
  const ctx = (over: Partial<RouteContext> = {}): RouteContext => ({
    hydrated: true,
    liveProjectIds: new Set(["a", "daily-2026-03-14"]),
    activeView: "project",
    activeProjectId: "a",
    ...over,
  });

  it.each([
    ["none at start-up keeps the restored view", "", "startup", ctx({ activeView: "trash" }), { kind: "nothing" }],
    ["none on a fragment change shows the dashboard", "#/nope", "fragment", ctx(), { kind: "showView", view: "dashboard" }],
    ["a view route", "#/trash", "fragment", ctx(), { kind: "showView", view: "trash" }],
    ["the view already shown", "#/trash", "fragment", ctx({ activeView: "trash" }), { kind: "nothing" }],
    ["a live project", "#/project/a", "fragment", ctx({ activeView: "dashboard" }), { kind: "openProject", projectId: "a" }],
    ["the project already shown", "#/project/a/task/t1", "projects", ctx(), { kind: "nothing" }],
    ["a missing project before hydration", "#/project/zz", "startup", ctx({ hydrated: false }), { kind: "nothing" }],
    ["a missing project after hydration", "#/project/zz", "projects", ctx(), { kind: "missingProject" }],
    ["a daily route before hydration", "#/daily/2026-03-15", "startup", ctx({ hydrated: false }), { kind: "nothing" }],
    ["a daily route after hydration", "#/daily/2026-03-15", "projects", ctx(), { kind: "openDaily", dateKey: "2026-03-15" }],
    [
      "the daily note already shown",
      "#/daily/2026-03-14",
      "projects",
      ctx({ activeProjectId: "daily-2026-03-14" }),
      { kind: "nothing" },
    ],
  ] as const)("%s", (_what, hash, cause, context, effect) => {
    expect(routeEffect(parseRoute(hash), cause, context)).toEqual(effect);
  });
});

describe("service-worker navigation", () => {
  it.each([
    [{ type: "velmora:navigate", url: "https://x.test/app#/project/p/task/t" }, "#/project/p/task/t"],
    [{ type: "velmora:navigate", url: "https://x.test/app" }, null],
    [{ type: "other", url: "https://x.test/#/trash" }, null],
    [{ type: "velmora:navigate" }, null],
    ["velmora:navigate", null],
  ])("%j", (data, route) => {
    expect(routeFromWorkerMessage(data)).toBe(route);
  });
});
