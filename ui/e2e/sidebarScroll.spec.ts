// The sidebar tree draws only the rows near the visible part; these are the
// cases where that could fail: a row far away reached by keyboard, a drop
// aimed after the list scrolled, and the active project brought into view.
import type { Locator, Page } from "@playwright/test";
import { expect, invokeApp, test, waitForHydration, type RunningApp } from "./fixtures";

const COUNT = 300;
const projectRow = (page: Page, name: string) => page.getByTestId("project-row").filter({ hasText: new RegExp(`^${name}$`) });

/** COUNT root projects named "Item 000" … after the demo projects; their ids by name. */
async function manyProjects(app: RunningApp): Promise<Map<string, string>> {
  await waitForHydration(app);
  const ids = new Map<string, string>();
  for (let i = 0; i < COUNT; i++) {
    const name = `Item ${String(i).padStart(3, "0")}`;
    ids.set(name, await invokeApp<string>(app, "addProject", { name, kind: "text" }));
  }
  return ids;
}

async function rootOrder(app: RunningApp): Promise<string[]> {
  const s = await invokeApp<{ projects: { name: string; folderId?: string | null }[] }>(app, "getSnapshot");
  return s.projects.filter((p) => !p.folderId).map((p) => p.name);
}

async function drag(page: Page, from: Locator, to: Locator, relativeY: number) {
  const a = (await from.boundingBox())!;
  const b = (await to.boundingBox())!;
  await page.mouse.move(a.x + a.width / 2, a.y + a.height / 2);
  await page.mouse.down();
  await page.mouse.move(a.x + a.width / 2, a.y + a.height / 2 + 8, { steps: 4 });
  await page.mouse.move(b.x + b.width / 2, b.y + b.height * relativeY, { steps: 12 });
  await page.mouse.up();
}

test("only the rows in view are in the page, and the keyboard reaches a row far away", async ({ page, app }) => {
  const ids = await manyProjects(app);
  await page.goto(`${app.url}#/dashboard`);
  await expect(projectRow(page, "Item 000")).toBeVisible();
  expect(await page.getByTestId("project-row").count()).toBeLessThan(80);

  // One tab stop: the first row; arrows move from there.
  await page.getByRole("button", { name: "Search" }).focus();
  await page.keyboard.press("Tab");
  const first = page.getByRole("treeitem").first();
  await expect(first).toBeFocused();
  await page.keyboard.press("ArrowDown");
  await expect(page.getByRole("treeitem").nth(1)).toBeFocused();

  // End reaches the last row, which was not in the page until then.
  await expect(projectRow(page, "Item 299")).toHaveCount(0);
  await page.keyboard.press("End");
  const last = projectRow(page, "Item 299");
  await expect(last).toBeFocused();
  await expect(last).toBeInViewport();
  await page.keyboard.press("ArrowUp");
  await expect(projectRow(page, "Item 298")).toBeFocused();

  // Back to the top, and down again to open the row with Enter.
  await page.keyboard.press("Home");
  await expect(first).toBeFocused();
  await expect(first).toBeInViewport();
  await page.keyboard.press("End");
  await expect(last).toBeFocused();
  await page.keyboard.press("Enter");
  await expect(page).toHaveURL(new RegExp(`#/project/${ids.get("Item 299")}$`));
});

test("a drop after the list has scrolled lands on the row under the pointer", async ({ page, app }) => {
  await manyProjects(app);
  await page.goto(`${app.url}#/dashboard`);
  await expect(projectRow(page, "Item 000")).toBeVisible();

  await page.getByTestId("tree-scroller").evaluate((el) => (el.scrollTop = el.scrollHeight));
  const target = projectRow(page, "Item 295");
  await expect(target).toBeInViewport();
  await drag(page, projectRow(page, "Item 290"), target, 0.8);
  await expect
    .poll(async () => {
      const order = await rootOrder(app);
      return order.slice(order.indexOf("Item 289"), order.indexOf("Item 289") + 8);
    })
    .toEqual(["Item 289", "Item 291", "Item 292", "Item 293", "Item 294", "Item 295", "Item 290", "Item 296"]);
});

test("the active project's row is brought into view when it is opened from elsewhere", async ({ page, app }) => {
  const ids = await manyProjects(app);
  await page.goto(`${app.url}#/dashboard`);
  await expect(projectRow(page, "Item 000")).toBeVisible();
  await page.evaluate((id) => (location.hash = `#/project/${id}`), ids.get("Item 250")!);
  const row = projectRow(page, "Item 250");
  await expect(row).toHaveAttribute("aria-current", "page");
  await expect(row).toBeInViewport();
});
