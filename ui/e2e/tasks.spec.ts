import type { Page } from "@playwright/test";
import { expect, invokeApp as call, startApp, test, type RunningApp } from "./fixtures";

interface Task {
  id: string;
  text: string;
  status: string;
  priority: string;
  dueDate: number | null;
}
interface Snapshot {
  hydrated: boolean;
  projects: { id: string; name: string; tasks: Task[] }[];
}

const snapshot = (app: RunningApp) => call<Snapshot>(app, "getSnapshot");
const tasksOf = async (app: RunningApp, projectId: string) => (await snapshot(app)).projects.find((p) => p.id === projectId)?.tasks ?? [];

const TASKS = [
  ["t-brief", "Write the launch brief"],
  ["t-copy", "Review landing page copy"],
  ["t-press", "Send the press kit"],
] as const;

const text = (s: string) => ({ type: "text", text: s });
const highlighted = (taskId: string, s: string) => ({
  type: "text",
  text: s,
  marks: [{ type: "taskHighlight", attrs: { taskId, markId: `m-${taskId}` } }],
});

/** A project "Launch" with three highlighted tasks under a heading, and an empty "Later". */
async function seed(app: RunningApp): Promise<{ launch: string; later: string }> {
  await expect.poll(async () => (await snapshot(app)).hydrated).toBe(true);
  const launch = await call<string>(app, "addProject", { name: "Launch", kind: "text" });
  const later = await call<string>(app, "addProject", { name: "Later", kind: "text" });
  await call(app, "updateProjectContent", {
    id: launch,
    document: {
      type: "doc",
      content: [
        { type: "heading", attrs: { level: 1 }, content: [text("Launch")] },
        { type: "heading", attrs: { level: 2 }, content: [text("This week")] },
        ...TASKS.map(([id, s]) => ({ type: "paragraph", content: [text("Next: "), highlighted(id, s)] })),
      ],
    },
  });
  for (const [taskId, s] of TASKS) await call(app, "addTask", { projectId: launch, taskId, text: s, markId: `m-${taskId}` });
  await call(app, "flushPendingWrites");
  return { launch, later };
}

async function open(page: Page, app: RunningApp, projectId: string) {
  await page.goto(`${app.url}#/project/${projectId}`);
  await expect(page.getByTestId("task-panel")).toBeVisible();
  await expect(page.locator("mark.task-highlight").first()).toBeVisible();
}

const card = (page: Page, s: string) => page.getByTestId("task-card").filter({ hasText: s });
const mark = (page: Page, taskId: string) => page.locator(`mark.task-highlight[data-task-id="${taskId}"]`);
const background = (page: Page, taskId: string) => mark(page, taskId).first().evaluate((el) => getComputedStyle(el).backgroundColor);

test("status, priority and due date change from the panel, and the highlight and labels follow", async ({ page, app }) => {
  const { launch } = await seed(app);
  await open(page, app, launch);
  const brief = card(page, "Write the launch brief");
  const before = await background(page, "t-brief");

  await brief.getByTestId("chip-status").click();
  await page.getByRole("option", { name: "Done" }).click();
  await expect(brief.getByTestId("chip-status")).toHaveText("Done");
  await expect(brief.getByTestId("task-text")).toHaveCSS("text-decoration-line", "line-through");
  await expect.poll(() => background(page, "t-brief")).not.toBe(before);
  await expect(page.getByTestId("panel-count")).toHaveText("1/3");

  const copy = card(page, "Review landing page copy");
  await copy.getByTestId("chip-priority").click();
  await page.getByRole("option", { name: "High" }).click();
  await expect(copy.getByTestId("chip-priority")).toHaveText("High");
  await expect(copy).toHaveCSS("border-left-color", "rgb(239, 68, 68)");

  await copy.getByTestId("chip-due").click();
  await page.getByTestId("date-picker").locator(".vm-cal-day.today").click();
  await expect(copy.getByTestId("chip-due")).toHaveText(/^Due in \d+h \d+m$/);
  await expect(copy.getByTestId("chip-due")).toHaveCSS("font-weight", "600");

  await expect
    .poll(async () => (await tasksOf(app, launch)).map((t) => [t.id, t.status, t.priority, t.dueDate !== null]))
    .toEqual([
      ["t-brief", "done", "medium", false],
      ["t-copy", "not_started", "high", true],
      ["t-press", "not_started", "medium", false],
    ]);

  // The filter keeps only done tasks; the reset brings the rest back.
  await page.getByTestId("panel-filter").click();
  await page.getByTestId("filter-popover").getByRole("menuitemcheckbox", { name: "Done" }).click();
  await expect(page.getByTestId("task-card")).toHaveCount(1);
  await page.keyboard.press("Escape");
  await page.getByRole("button", { name: "Reset filters and sort" }).click();
  await expect(page.getByTestId("task-card")).toHaveCount(3);
});

test("a highlight and its card find each other", async ({ page, app }) => {
  const { launch } = await seed(app);
  await open(page, app, launch);
  await mark(page, "t-press").click();
  await expect(card(page, "Send the press kit")).toHaveClass(/active/);

  await card(page, "Write the launch brief").getByTestId("task-text").click();
  await expect(card(page, "Write the launch brief")).toHaveClass(/active/);
  await expect(card(page, "Send the press kit")).not.toHaveClass(/active/);
  // The editor takes the caret to the task.
  await expect(page.locator(".ProseMirror")).toBeFocused();
});

test("on a narrow window the panel is a drawer opened by its floating button", async ({ page, app }) => {
  const { launch } = await seed(app);
  await page.setViewportSize({ width: 600, height: 800 });
  await page.goto(`${app.url}#/project/${launch}`);
  await expect(page.getByTestId("task-panel")).toHaveCount(0);
  await page.getByTestId("panel-fab").click();
  await expect(page.getByTestId("panel-fab")).toHaveCount(0);
  await expect(page.getByTestId("task-card")).toHaveCount(3);
  await page.getByTestId("task-panel").getByRole("button", { name: "Close" }).click();
  await expect(page.getByTestId("panel-fab")).toHaveText("Tasks (0/3)");
});

test("a rename in the panel changes the document", async ({ page, app }) => {
  const { launch } = await seed(app);
  await open(page, app, launch);
  const field = page.getByTestId("task-rename");
  // The list may still be re-rendering with the document's order when the
  // first click lands; a user would simply double-click again.
  await expect(async () => {
    if ((await field.count()) === 0) {
      await card(page, "Send the press kit").getByTestId("task-text").dblclick({ timeout: 2000 });
    }
    await expect(field).toBeFocused({ timeout: 1000 });
  }).toPass({ timeout: 15_000 });
  await field.fill("  Send the press kit to twelve outlets ");
  await field.press("Enter");
  await expect(mark(page, "t-press")).toHaveText("Send the press kit to twelve outlets");
  await expect
    .poll(async () => JSON.stringify(await call(app, "getProjectContent", { id: launch })))
    .toContain("Send the press kit to twelve outlets");
  expect((await tasksOf(app, launch)).find((t) => t.id === "t-press")?.text).toBe("Send the press kit to twelve outlets");

  // Escape leaves the text alone.
  await card(page, "twelve outlets").getByTestId("task-text").dblclick();
  await page.getByTestId("task-rename").fill("discarded");
  await page.getByTestId("task-rename").press("Escape");
  await expect(card(page, "twelve outlets")).toBeVisible();
});

test("a task deleted from the panel comes back with its details on undo in the editor", async ({ page, app }) => {
  const { launch } = await seed(app);
  await call(app, "updateTaskDetails", { projectId: launch, taskId: "t-copy", patch: { status: "in_progress", dueDate: 1_900_000_000_000 } });
  await open(page, app, launch);
  const copy = card(page, "Review landing page copy");
  await copy.hover();
  await copy.getByRole("button", { name: "Delete task" }).click();
  const dialog = page.getByTestId("confirm-delete");
  await expect(dialog).toContainText("“Review landing page copy” will be permanently removed from the project.");
  await dialog.getByRole("button", { name: "Delete" }).click();
  await expect(copy).toHaveCount(0);
  await expect(mark(page, "t-copy")).toHaveCount(0);
  // The text stays in the document.
  await expect(page.locator(".ProseMirror")).toContainText("Review landing page copy");
  await expect.poll(async () => (await tasksOf(app, launch)).map((t) => t.id)).toEqual(["t-brief", "t-press"]);

  await page.locator(".ProseMirror").focus();
  await page.keyboard.press("Control+z");
  await expect(card(page, "Review landing page copy")).toBeVisible();
  await expect(mark(page, "t-copy")).toHaveCount(1);
  await expect
    .poll(async () => (await tasksOf(app, launch)).find((t) => t.id === "t-copy"))
    .toMatchObject({ status: "in_progress", dueDate: 1_900_000_000_000 });
});

test("a task moved to another project ends that project's document", async ({ page, app }) => {
  const { launch, later } = await seed(app);
  await open(page, app, launch);
  await card(page, "Review landing page copy").click({ button: "right" });
  await page.getByTestId("task-item-menu").getByRole("menuitem", { name: "Move to project…" }).click();
  await page.getByTestId("move-targets").getByRole("menuitem", { name: /Later/ }).click();
  await expect(card(page, "Review landing page copy")).toHaveCount(0);
  await expect(mark(page, "t-copy")).toHaveCount(0);

  await expect.poll(async () => (await tasksOf(app, later)).map((t) => t.id)).toEqual(["t-copy"]);
  expect((await tasksOf(app, launch)).map((t) => t.id)).toEqual(["t-brief", "t-press"]);
  const target = await call<{ content: { content: { content?: { text: string; marks?: { attrs: { taskId: string } }[] }[] }[] } }>(
    app,
    "getProjectContent",
    { id: later },
  );
  const last = target.content.content.at(-1)!;
  expect(last.content?.map((n) => n.text).join("")).toBe("Review landing page copy");
  expect(last.content?.[0]?.marks?.[0]?.attrs.taskId).toBe("t-copy");

  await page.getByRole("treeitem", { name: "Later" }).click();
  await expect(page.getByTestId("task-panel")).toHaveAttribute("data-project-id", later);
  await expect(card(page, "Review landing page copy")).toBeVisible();
  await expect(mark(page, "t-copy")).toHaveText("Review landing page copy");
});

test("dragging reorders the tasks, and the order is there after a restart", async ({ page, dataDir }) => {
  let app = await startApp(dataDir);
  try {
    const { launch } = await seed(app);
    await open(page, app, launch);
    const press = card(page, "Send the press kit");
    const brief = card(page, "Write the launch brief");
    const from = (await press.boundingBox())!;
    const to = (await brief.boundingBox())!;
    await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
    await page.mouse.down();
    await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2 - 10, { steps: 3 });
    await page.mouse.move(to.x + to.width / 2, to.y + to.height / 3, { steps: 8 });
    await expect(brief).toHaveClass(/drop-above/);
    await page.mouse.up();
    await expect(page.getByTestId("task-text")).toHaveText(["Send the press kit", "Write the launch brief", "Review landing page copy"]);
    await expect.poll(async () => (await tasksOf(app, launch)).map((t) => t.id)).toEqual(["t-press", "t-brief", "t-copy"]);
    await call(app, "flushPendingWrites");
    expect(await app.stop()).toBe(0);

    app = await startApp(dataDir);
    await expect.poll(async () => (await snapshot(app)).hydrated).toBe(true);
    expect((await tasksOf(app, launch)).map((t) => t.id)).toEqual(["t-press", "t-brief", "t-copy"]);
    await open(page, app, launch);
    await expect(page.getByTestId("task-text")).toHaveText(["Send the press kit", "Write the launch brief", "Review landing page copy"]);

    // "Default" puts them back into document order and stores it.
    await page.getByRole("button", { name: "Default" }).click();
    await expect(page.getByTestId("task-text")).toHaveText(TASKS.map(([, s]) => s));
    await expect.poll(async () => (await tasksOf(app, launch)).map((t) => t.id)).toEqual(TASKS.map(([id]) => id));
  } finally {
    await app.stop();
  }
});
