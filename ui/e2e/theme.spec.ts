import type { Page } from "@playwright/test";
import { expect, test } from "./fixtures";

const rootVar = (page: Page, name: string) => page.evaluate((n) => document.documentElement.style.getPropertyValue(n), name);


test("a project's own status colour applies while it is open, the global one elsewhere, and resetting removes it", async ({ page, app }) => {
  await page.goto(`${app.url}#/project/proj-ws`);
  await expect(page.getByTestId("frame")).toBeVisible();
  await page.evaluate(async (token) => {
    await fetch("/api/invoke", {
      method: "POST",
      headers: { "Content-Type": "application/json", Authorization: `Bearer ${token}` },
      body: JSON.stringify({ name: "setColors", args: { patch: { status: { in_progress: "#111111" }, overdue: "#aa00aa" } } }),
    });
  }, app.token);
  await expect.poll(() => rootVar(page, "--status-in-progress")).toBe("#111111");
  await expect.poll(() => rootVar(page, "--color-overdue")).toBe("#aa00aa");

  await page.evaluate(async (token) => {
    await fetch("/api/invoke", {
      method: "POST",
      headers: { "Content-Type": "application/json", Authorization: `Bearer ${token}` },
      body: JSON.stringify({ name: "setProjectStatusColors", args: { id: "proj-ws", statusColors: { in_progress: "#16a34a" } } }),
    });
  }, app.token);
  await expect.poll(() => rootVar(page, "--status-in-progress")).toBe("#16a34a");
  await expect.poll(() => rootVar(page, "--task-mark-progress")).toBe("#16a34a38");

  await page.getByRole("button", { name: "Dashboard" }).click();
  await expect.poll(() => rootVar(page, "--status-in-progress")).toBe("#111111");

  await page.evaluate(async (token) => {
    await fetch("/api/invoke", {
      method: "POST",
      headers: { "Content-Type": "application/json", Authorization: `Bearer ${token}` },
      body: JSON.stringify({ name: "setColors", args: { patch: { status: { in_progress: null }, overdue: null } } }),
    });
  }, app.token);
  await expect.poll(() => rootVar(page, "--status-in-progress")).toBe("");
  await expect.poll(() => rootVar(page, "--color-overdue")).toBe("");
});
