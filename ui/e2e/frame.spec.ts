import { randomBytes } from "node:crypto";
import { readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { expect, startApp, test } from "./fixtures";

const DEMO = ["Website Redesign", "Mobile App MVP", "API Integration", "Data Dashboard", "E-commerce Platform", "CI/CD Pipeline", "User Research Portal"];

test("a first start shows the demo projects in the sidebar and opens one from its row", async ({ page, app }) => {
  await page.goto(app.url);
  const rows = page.getByTestId("project-row");
  await expect(rows).toHaveText(DEMO.map((name) => new RegExp(name.replace(/[/]/g, "\\/"))));
  await rows.filter({ hasText: "Data Dashboard" }).click();
  await expect(page).toHaveURL(/#\/project\/proj-dd$/);
  await expect(page.getByTestId("project-view").locator("[data-project-id='proj-dd']").first()).toBeAttached();
  await expect(rows.filter({ hasText: "Data Dashboard" })).toHaveAttribute("aria-current", "page");
});

test("deep links open a project, a task and a daily note", async ({ page, app }) => {
  await page.goto(`${app.url}#/project/proj-ma`);
  await expect(page.getByTestId("project-row").filter({ hasText: "Mobile App MVP" })).toHaveAttribute("aria-current", "page");

  await page.goto(`${app.url}#/project/proj-api/task/api-t2`);
  // A full load of the page (the editor included) before the route applies.
  await expect(page.getByTestId("project-row").filter({ hasText: "API Integration" })).toHaveAttribute("aria-current", "page", {
    timeout: 15_000,
  });
  await expect(page).toHaveURL(/#\/project\/proj-api\/task\/api-t2$/);

  await page.goto(`${app.url}#/daily/2026-03-14`);
  await expect(page.locator("[data-project-id='daily-2026-03-14']").first()).toBeAttached();
  // Daily notes stay out of the tree.
  await expect(page.getByTestId("project-row")).toHaveCount(7);
  const snapshot = await page.evaluate(async (token) => {
    const r = await fetch("/api/invoke", {
      method: "POST",
      headers: { "Content-Type": "application/json", Authorization: `Bearer ${token}` },
      body: JSON.stringify({ name: "getSnapshot", args: {} }),
    });
    return (await r.json()).result as { activeProjectId: string; activeView: string; projects: { id: string; name: string }[] };
  }, app.token);
  expect(snapshot).toMatchObject({ activeProjectId: "daily-2026-03-14", activeView: "project" });
  expect(snapshot.projects.find((p) => p.id === "daily-2026-03-14")?.name).toBe("March 14, 2026");
});

test("a route to a missing project ends on the dashboard", async ({ page, app }) => {
  await page.goto(`${app.url}#/project/no-such-project`);
  await expect(page).toHaveURL(/#\/dashboard$/);
  await expect(page.getByTestId("view-dashboard")).toBeVisible();
  await expect(page.getByRole("button", { name: "Dashboard" })).toHaveAttribute("aria-current", "page");
});

test("a malformed route shows the dashboard, and a second navigation to the shown route changes nothing", async ({ page, app }) => {
  await page.goto(`${app.url}#/trash`);
  await expect(page.getByTestId("view-trash")).toBeVisible();
  await page.evaluate(() => (window.location.hash = "#/daily/2026-3-1"));
  await expect(page.getByTestId("view-dashboard")).toBeVisible();
  const dashboard = page.getByRole("button", { name: "Dashboard" });
  await dashboard.click();
  await expect(page).toHaveURL(/#\/dashboard$/);
  const before = await page.evaluate(() => history.length);
  await dashboard.click();
  expect(await page.evaluate(() => history.length)).toBe(before);
});

test.describe("the theme before the first paint", () => {
  // The application's script never arrives, so whatever class the root has came from the start script.
  const withoutApp = async (page: import("@playwright/test").Page) => {
    await page.route(/\/assets\/.*\.js$/, (route) => route.abort());
  };

  test("an empty storage follows a dark preference, a stored light theme wins over it", async ({ page, app }) => {
    await page.emulateMedia({ colorScheme: "dark" });
    await withoutApp(page);
    await page.goto(app.url);
    await expect(page.locator("html")).toHaveClass("dark");

    await page.evaluate(() => {
      localStorage.setItem("velmora:theme", "light");
      localStorage.setItem("velmora:lang", "ru");
    });
    await page.reload();
    await expect(page.locator("html")).toHaveClass("light");
    await expect(page.locator("html")).toHaveAttribute("lang", "ru");
  });

  test("the store's theme reaches the page and its mirror for the next start", async ({ page, app }) => {
    await page.emulateMedia({ colorScheme: "light" });
    await page.goto(app.url);
    await expect(page.getByTestId("frame")).toBeVisible();
    await expect(page.locator("html")).toHaveClass("light");
    await page.evaluate(async (token) => {
      await fetch("/api/invoke", {
        method: "POST",
        headers: { "Content-Type": "application/json", Authorization: `Bearer ${token}` },
        body: JSON.stringify({ name: "setTheme", args: { theme: "dark" } }),
      });
    }, app.token);
    await expect(page.locator("html")).toHaveClass("dark");
    expect(await page.evaluate(() => localStorage.getItem("velmora:theme"))).toBe("dark");
    // With `system`, the page follows the platform's preference as it changes.
    await page.evaluate(async (token) => {
      await fetch("/api/invoke", {
        method: "POST",
        headers: { "Content-Type": "application/json", Authorization: `Bearer ${token}` },
        body: JSON.stringify({ name: "setTheme", args: { theme: "system" } }),
      });
    }, app.token);
    await expect(page.locator("html")).toHaveClass("light");
    await page.emulateMedia({ colorScheme: "dark" });
    await expect(page.locator("html")).toHaveClass("dark");
  });
});

test("in a narrow window the sidebar is a drawer behind a menu button", async ({ page, app }) => {
  await page.setViewportSize({ width: 700, height: 832 });
  await page.goto(`${app.url}#/dashboard`);
  await expect(page.getByTestId("sidebar")).toHaveCount(0);
  await page.getByRole("button", { name: "Open menu" }).click();
  await page.getByTestId("project-row").filter({ hasText: "CI/CD Pipeline" }).click();
  await expect(page).toHaveURL(/#\/project\/proj-ci$/);
  // Choosing a project closes the drawer.
  await expect(page.getByTestId("sidebar")).toHaveCount(0);
});

test("the project's route survives a restart of the server", async ({ page, dataDir }) => {
  const first = await startApp(dataDir);
  try {
    await page.goto(`${first.url}#/project/proj-ur`);
    await expect(page.getByTestId("project-row").filter({ hasText: "User Research Portal" })).toHaveAttribute("aria-current", "page");
  } finally {
    expect(await first.stop()).toBe(0);
  }
  const second = await startApp(dataDir);
  try {
    // No route: the restored project stays open.
    await page.goto(second.url);
    await expect(page.getByTestId("project-row").filter({ hasText: "User Research Portal" })).toHaveAttribute("aria-current", "page");
  } finally {
    expect(await second.stop()).toBe(0);
  }
});

test("a database that cannot be read shows the failure screen; Retry loads once it can", async ({ page, dataDir }) => {
  const file = join(dataDir, "velmora.db");
  const garbage = randomBytes(8192);
  writeFileSync(file, garbage);
  const app = await startApp(dataDir);
  try {
    await page.goto(app.url);
    const failed = page.getByTestId("hydration-failed");
    await expect(failed).toContainText("Couldn’t load your data");
    await page.getByRole("button", { name: "Retry" }).click();
    await expect(failed).toBeVisible();
    // The unreadable file is left as it was.
    expect(readFileSync(file).equals(garbage)).toBe(true);

    rmSync(file);
    await page.getByRole("button", { name: "Retry" }).click();
    // A successful retry on an empty database seeds the demo projects.
    await expect(page.getByTestId("project-row")).toHaveCount(7);
  } finally {
    expect(await app.stop()).toBe(0);
  }
});

test("with every project deleted, a reloaded page shows the empty state rather than the demo again", async ({ page, app }) => {
  await page.goto(app.url);
  await expect(page.getByTestId("project-row")).toHaveCount(7);
  await page.evaluate(async (token) => {
    const call = (name: string, args: Record<string, unknown>) =>
      fetch("/api/invoke", {
        method: "POST",
        headers: { "Content-Type": "application/json", Authorization: `Bearer ${token}` },
        body: JSON.stringify({ name, args }),
      });
    for (const id of ["proj-ws", "proj-ma", "proj-api", "proj-dd", "proj-ec", "proj-ci", "proj-ur"]) await call("deleteProject", { id });
    await call("setActiveView", { view: "project" });
  }, app.token);
  await page.goto(app.url);
  await expect(page.getByTestId("empty-state")).toContainText("No projects yet");
  await expect(page.getByTestId("trash-count")).toHaveText("7");
  await page.getByRole("button", { name: "Create your first project" }).click();
  await expect(page.getByTestId("new-project-dialog")).toBeVisible();
});
