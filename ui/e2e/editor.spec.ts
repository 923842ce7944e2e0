import type { Page } from "@playwright/test";
import { expect, invokeApp as call, startApp, test, waitForHydration, type RunningApp } from "./fixtures";

// Each test starts the program twice on one data folder.
test.describe.configure({ timeout: 180_000 });

interface Snapshot {
  hydrated: boolean;
  projects: Array<{ id: string; name: string; tasks: Array<{ id: string; text: string; status: string }> }>;
}

const storedText = async (app: RunningApp, id: string) => JSON.stringify((await call<{ content: unknown }>(app, "getProjectContent", { id })).content);
const tasksOf = async (app: RunningApp, id: string) => (await call<Snapshot>(app, "getSnapshot")).projects.find((p) => p.id === id)?.tasks ?? [];

/** The rules of the style element that draws in-progress and done highlights. */
const statusStyles = (page: Page) => page.locator("#velmora-task-completed").evaluate((el) => el.textContent ?? "");
/** A task id as those rules write it (an id may begin with a digit, which CSS escapes). */
const cssId = (page: Page, id: string) => page.evaluate((raw) => CSS.escape(raw), id);

/** Opens the project's page and waits for its document to be editable. */
async function openProject(page: Page, app: RunningApp, id: string): Promise<void> {
  await page.goto(`${app.url}#/project/${id}`);
  await expect(page.locator(".velmora-editor[contenteditable=true]")).toBeVisible({ timeout: 30_000 });
}

test("a selection pinned as a task, its status changed by key, is there after a restart", async ({ page, dataDir }) => {
  const first = await startApp(dataDir);
  let id = "";
  try {
    await waitForHydration(first);
    id = await call<string>(first, "addProject", { name: "Launch plan", kind: "text" });
    await openProject(page, first, id);
    await expect(page.locator(".velmora-editor h1")).toHaveText("Launch plan");

    // The new project's document: its heading, then an empty paragraph holding the caret.
    await page.locator(".velmora-editor p").last().click();
    await page.keyboard.type("Write the press release");
    await page.keyboard.press("Shift+Home");
    await page.getByTestId("pin-as-task").click();
    const highlight = page.locator(".velmora-editor mark.task-highlight");
    await expect(highlight).toHaveText("Write the press release");
    await expect.poll(async () => (await tasksOf(first, id)).map((t) => t.text)).toEqual(["Write the press release"]);

    await highlight.click();
    await page.keyboard.press("Control+Shift+S");
    await expect(page.getByTestId("toast").filter({ hasText: "Status: In progress" })).toBeVisible();
    const [task] = await tasksOf(first, id);
    expect(task!.status).toBe("in_progress");
    await expect.poll(() => statusStyles(page)).toContain(await cssId(page, task!.id));
    await expect.poll(() => storedText(first, id)).toContain(task!.id);
    await page.screenshot({ path: "test-results/editor-pinned-task.png" });
  } finally {
    expect(await first.stop()).toBe(0);
  }

  const second = await startApp(dataDir);
  try {
    await waitForHydration(second);
    const [task] = await tasksOf(second, id);
    expect(task).toMatchObject({ text: "Write the press release", status: "in_progress" });
    await openProject(page, second, id);
    const highlight = page.locator(`.velmora-editor mark.task-highlight[data-task-id="${task!.id}"]`);
    await expect(highlight).toHaveText("Write the press release");
    // In progress: drawn with the in-progress family, not the default one.
    await expect.poll(() => statusStyles(page)).toContain(await cssId(page, task!.id));
  } finally {
    expect(await second.stop()).toBe(0);
  }
});

test("a sentence typed just before the page is closed is there after a restart", async ({ browser, dataDir }) => {
  const first = await startApp(dataDir);
  let id = "";
  try {
    await waitForHydration(first);
    id = await call<string>(first, "addProject", { name: "Notes", kind: "text" });
    const page = await browser.newPage();
    await openProject(page, first, id);
    await page.locator(".velmora-editor p").last().click();
    await page.keyboard.type("The last sentence before closing.");
    // Leave the page at once (its unload is what closing a window triggers), then close it.
    await page.goto("about:blank");
    await page.close();
    // The page sent its pending edit while closing; the core has it without any further help from the page.
    await expect.poll(() => storedText(first, id), { timeout: 10_000 }).toContain("The last sentence before closing.");
  } finally {
    expect(await first.stop()).toBe(0);
  }
  const second = await startApp(dataDir);
  try {
    await waitForHydration(second);
    expect(await storedText(second, id)).toContain("The last sentence before closing.");
  } finally {
    expect(await second.stop()).toBe(0);
  }
});

test("the caret in a table brings its toolbar, and a column added there is stored", async ({ page, app }) => {
  await waitForHydration(app);
  const id = await call<string>(app, "addProject", { name: "Budget", kind: "text" });
  const cell = (text: string) => ({ type: "tableCell", content: [{ type: "paragraph", content: [{ type: "text", text }] }] });
  await call(app, "updateProjectContent", {
    id,
    document: {
      type: "doc",
      content: [
        { type: "heading", attrs: { level: 1 }, content: [{ type: "text", text: "Budget" }] },
        { type: "table", content: [{ type: "tableRow", content: [cell("Rent"), cell("1200")] }, { type: "tableRow", content: [cell("Food"), cell("400")] }] },
      ],
    },
  });
  await openProject(page, app, id);
  await page.locator(".velmora-editor td", { hasText: "Food" }).click();
  const toolbar = page.getByTestId("table-toolbar");
  await expect(toolbar).toBeVisible();
  await expect(page.getByText("Something went wrong here")).toHaveCount(0);
  await toolbar.getByRole("button", { name: "Add column right" }).click();
  await expect(page.locator(".velmora-editor tr").first().locator("td, th")).toHaveCount(3);
  await expect
    .poll(async () => {
      const doc = (await call<{ content: { content: Array<{ type: string; content?: Array<{ content?: unknown[] }> }> } }>(app, "getProjectContent", { id })).content;
      return doc.content.find((n) => n.type === "table")?.content?.[0]?.content?.length;
    })
    .toBe(3);
});
