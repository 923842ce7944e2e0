import type { Page } from "@playwright/test";
import { expect, invokeApp as call, test, waitForHydration, type RunningApp } from "./fixtures";

const text = (s: string) => ({ type: "text", text: s });
const highlighted = (taskId: string, s: string) => ({
  type: "text",
  text: s,
  marks: [{ type: "taskHighlight", attrs: { taskId, markId: `m-${taskId}` } }],
});

/** A project "Launch" whose paragraphs each hold "Next: " and a highlighted task. */
async function seedLaunch(app: RunningApp): Promise<string> {
  await waitForHydration(app);
  const id = await call<string>(app, "addProject", { name: "Launch", kind: "text" });
  const tasks = [
    ["t-brief", "Write the launch brief"],
    ["t-press", "Send the press kit"],
  ] as const;
  await call(app, "updateProjectContent", {
    id,
    document: {
      type: "doc",
      content: [
        { type: "heading", attrs: { level: 1 }, content: [text("Launch")] },
        ...tasks.map(([taskId, s]) => ({ type: "paragraph", content: [text("Next: "), highlighted(taskId, s)] })),
      ],
    },
  });
  for (const [taskId, s] of tasks) await call(app, "addTask", { projectId: id, taskId, text: s, markId: `m-${taskId}` });
  await call(app, "flushPendingWrites");
  return id;
}

async function openProject(page: Page, app: RunningApp, id: string): Promise<void> {
  await page.goto(`${app.url}#/project/${id}`);
  await expect(page.locator(".velmora-editor[contenteditable=true]")).toBeVisible({ timeout: 30_000 });
}

const mark = (page: Page, taskId: string) => page.locator(`mark.task-highlight[data-task-id="${taskId}"]`);
const card = (page: Page, s: string) => page.getByTestId("task-card").filter({ hasText: s });

test("on a narrow window the caret entering a task leaves the drawer shut; a click on the highlight opens it", async ({ page, app }) => {
  const id = await seedLaunch(app);
  await page.setViewportSize({ width: 600, height: 800 });
  await openProject(page, app, id);

  // From the start of "Next: " the arrow keys walk into the task, and typing there keeps the drawer shut.
  const paragraph = page.locator(".velmora-editor p").filter({ hasText: "Send the press kit" });
  await paragraph.click({ position: { x: 1, y: 5 } });
  await page.keyboard.press("Home");
  for (let i = 0; i < 8; i++) await page.keyboard.press("ArrowRight");
  await page.keyboard.type("x");
  await expect(mark(page, "t-press")).toHaveText("Sexnd the press kit");
  await page.waitForTimeout(300);
  await expect(page.getByTestId("task-panel")).toHaveCount(0);
  await expect(page.getByTestId("panel-fab")).toBeVisible();

  // The caret did make the task active: the drawer opened by hand shows it so.
  await page.getByTestId("panel-fab").click();
  await expect(card(page, "Sexnd the press kit")).toHaveClass(/active/);
  await page.getByTestId("task-panel").getByRole("button", { name: "Close" }).click();
  await expect(page.getByTestId("task-panel")).toHaveCount(0);

  await mark(page, "t-brief").click();
  await expect(page.getByTestId("task-panel")).toBeVisible();
  await expect(card(page, "Write the launch brief")).toHaveClass(/active/);
});

test("the task delete question keeps Tab inside, gives the focus back, and deletes on Enter", async ({ page, app }) => {
  const id = await seedLaunch(app);
  await openProject(page, app, id);
  const brief = card(page, "Write the launch brief");
  await brief.hover();
  const trash = brief.getByRole("button", { name: "Delete task" });
  await trash.click();

  const dialog = page.getByTestId("confirm-delete");
  await expect(dialog.getByRole("heading")).toHaveText("Delete task?");
  await expect(dialog.getByRole("button", { name: "Delete" })).toBeFocused();
  for (let i = 0; i < 4; i++) {
    await page.keyboard.press("Tab");
    expect(await dialog.evaluate((el) => el.contains(document.activeElement))).toBe(true);
  }
  await page.keyboard.press("Escape");
  await expect(dialog).toHaveCount(0);
  await expect(trash).toBeFocused();
  await expect(page.getByTestId("task-card")).toHaveCount(2);

  await trash.click();
  await expect(dialog.getByRole("button", { name: "Delete" })).toBeFocused();
  await page.keyboard.press("Enter");
  await expect(page.getByTestId("task-card")).toHaveCount(1);
  await expect(mark(page, "t-brief")).toHaveCount(0);
});

/** Drops `file` at a point of the window as the browser would; true when the page took the drop (the browser opens nothing). */
function dropAt(page: Page, x: number, y: number, file: { name: string; type: string; base64: string }): Promise<boolean> {
  return page.evaluate(
    ({ x, y, file }) => {
      const bytes = Uint8Array.from(atob(file.base64), (c) => c.charCodeAt(0));
      const data = new DataTransfer();
      data.items.add(new File([bytes], file.name, { type: file.type }));
      const target = document.elementFromPoint(x, y)!;
      const init = { bubbles: true, cancelable: true, clientX: x, clientY: y, dataTransfer: data };
      target.dispatchEvent(new DragEvent("dragenter", init));
      const over = new DragEvent("dragover", init);
      target.dispatchEvent(over);
      const drop = new DragEvent("drop", init);
      target.dispatchEvent(drop);
      return over.defaultPrevented && drop.defaultPrevented;
    },
    { x, y, file },
  );
}

const PIXEL = {
  name: "pixel.png",
  type: "image/png",
  base64: "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==",
};

test("a picture dropped beside the text column goes in at the caret; no dropped file replaces the page", async ({ page, app }) => {
  const id = await seedLaunch(app);
  await page.setViewportSize({ width: 1800, height: 900 });
  await openProject(page, app, id);
  await page.locator(".velmora-editor h1").click();
  await page.keyboard.press("End");

  const column = (await page.locator(".editor-mount").boundingBox())!;
  const x = column.x - 60;
  const y = column.y + 120;
  expect(
    await page.evaluate(({ x, y }) => !document.querySelector(".editor-mount")!.contains(document.elementFromPoint(x, y)), { x, y }),
  ).toBe(true);
  expect(await dropAt(page, x, y, PIXEL)).toBe(true);
  await expect(page.locator(".velmora-editor img")).toHaveCount(1);
  // At the caret, right after the heading, not where it was dropped.
  const blocks = await page
    .locator(".velmora-editor > *")
    .evaluateAll((els) => els.map((el) => (el.tagName === "IMG" || el.querySelector("img") ? "image" : el.tagName)));
  expect(blocks.slice(0, 3)).toEqual(["H1", "image", "P"]);

  // Other files, on the page or anywhere else, are refused instead of opened.
  const notes = { name: "notes.txt", type: "text/plain", base64: btoa("hello") };
  const sidebar = (await page.getByTestId("frame").locator(".sidebar-column").boundingBox())!;
  for (const [px, py] of [
    [x, y],
    [sidebar.x + 40, sidebar.y + sidebar.height - 120],
  ] as const) {
    expect(await dropAt(page, px, py, notes)).toBe(true);
  }
  await expect(page).toHaveURL(new RegExp(`#/project/${id}$`));
  await expect(page.locator(".velmora-editor img")).toHaveCount(1);
});

test("a document that fails to load says so and opens on Retry", async ({ page, app }) => {
  const id = await seedLaunch(app);
  let failures = 1;
  await page.route("**/api/invoke", async (route) => {
    const body = route.request().postDataJSON() as { name: string };
    if (body.name === "getProjectContent" && failures > 0) {
      failures--;
      await route.abort("connectionreset");
      return;
    }
    await route.continue();
  });
  await page.goto(`${app.url}#/project/${id}`);
  const notice = page.getByTestId("load-failure");
  await expect(notice).toContainText("Couldn’t load your data");
  await expect(page.locator(".velmora-editor")).toHaveAttribute("contenteditable", "false");

  await notice.getByRole("button", { name: "Retry" }).click();
  await expect(notice).toHaveCount(0);
  await expect(page.locator(".velmora-editor[contenteditable=true]")).toBeVisible();
  await expect(mark(page, "t-brief")).toHaveText("Write the launch brief");
});
