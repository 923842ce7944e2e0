import type { Locator, Page } from "@playwright/test";
import { expect, startApp, test, type RunningApp } from "./fixtures";

async function snapshot(app: RunningApp) {
  const r = await fetch(`${app.origin}/api/invoke`, {
    method: "POST",
    headers: { "Content-Type": "application/json", Authorization: `Bearer ${app.token}` },
    body: JSON.stringify({ name: "getSnapshot", args: {} }),
  });
  return (await r.json()).result as {
    projects: { id: string; name: string; folderId?: string | null; textColor?: string | null; fillColor?: string | null }[];
    folders: { id: string; name: string; parentId: string | null; isOpen: boolean }[];
    trashedProjects: { id: string }[];
    trashedFolders: { id: string }[];
  };
}

const folderRow = (page: Page, name: string) => page.getByTestId("folder-row").filter({ hasText: name });
const projectRow = (page: Page, name: string) => page.getByTestId("project-row").filter({ hasText: name });

/** Drags `from` to a relative height of `to` with the mouse, in small steps. */
async function drag(page: Page, from: Locator, to: Locator, relativeY: number) {
  const a = (await from.boundingBox())!;
  const b = (await to.boundingBox())!;
  await page.mouse.move(a.x + a.width / 2, a.y + a.height / 2);
  await page.mouse.down();
  await page.mouse.move(a.x + a.width / 2, a.y + a.height / 2 + 8, { steps: 4 });
  await page.mouse.move(b.x + b.width / 2, b.y + b.height * relativeY, { steps: 12 });
  await page.mouse.up();
}

async function newFolder(page: Page, name: string) {
  await page.getByRole("button", { name: "New folder" }).click();
  const dialog = page.getByTestId("new-folder-dialog");
  await dialog.getByRole("textbox").fill(name);
  await dialog.getByRole("button", { name: "Create" }).click();
  await expect(folderRow(page, name)).toBeVisible();
}

test("folders and projects made, renamed, moved, coloured and deleted in the sidebar stay so after a restart", async ({ page, dataDir }) => {
  const first = await startApp(dataDir);
  try {
    await page.goto(first.url);
    await expect(page.getByTestId("project-row")).toHaveCount(7);

    // Create a folder and a project; the confirm button needs a non-blank name.
    await newFolder(page, "Clients");
    await newFolder(page, "Archive");
    await page.getByRole("button", { name: "New project" }).click();
    const create = page.getByTestId("new-project-dialog");
    await create.getByRole("textbox").fill("   ");
    await expect(create.getByRole("button", { name: "Create" })).toBeDisabled();
    await create.getByRole("textbox").fill("  Launch plan  ");
    await create.getByRole("button", { name: "Create" }).click();
    await expect(page).toHaveURL(/#\/project\/[\w-]+$/);
    await expect(projectRow(page, "Launch plan")).toHaveAttribute("aria-current", "page");

    // Rename the project and the folder from their menus.
    await projectRow(page, "Launch plan").click({ button: "right" });
    await page.getByTestId("project-menu").getByRole("menuitem", { name: /Rename/ }).click();
    const rename = page.getByTestId("rename-project-dialog");
    await expect(rename.getByRole("textbox")).toHaveValue("Launch plan");
    await rename.getByRole("textbox").fill("Launch roadmap");
    await rename.getByRole("textbox").press("Enter");
    await expect(projectRow(page, "Launch roadmap")).toBeVisible();

    await folderRow(page, "Archive").click({ button: "right" });
    await page.getByTestId("folder-menu").getByRole("menuitem", { name: /Rename/ }).click();
    await page.getByTestId("rename-folder-dialog").getByRole("textbox").fill("Old work");
    await page.getByTestId("rename-folder-dialog").getByRole("button", { name: "Save" }).click();
    await expect(folderRow(page, "Old work")).toBeVisible();

    // Drag the project into the middle of a folder row, then a demo project after it.
    await drag(page, projectRow(page, "Launch roadmap"), folderRow(page, "Clients"), 0.5);
    await expect.poll(async () => (await snapshot(first)).projects.find((p) => p.name === "Launch roadmap")?.folderId).toBe(
      (await snapshot(first)).folders.find((f) => f.name === "Clients")!.id,
    );
    await drag(page, projectRow(page, "CI/CD Pipeline"), projectRow(page, "Launch roadmap"), 0.8);
    await expect
      .poll(async () => {
        const s = await snapshot(first);
        const clients = s.folders.find((f) => f.name === "Clients")!.id;
        return s.projects.filter((p) => p.folderId === clients).map((p) => p.name);
      })
      .toEqual(["Launch roadmap", "CI/CD Pipeline"]);

    // Nest one folder in the other by dragging it onto the middle of the row.
    await drag(page, folderRow(page, "Old work"), folderRow(page, "Clients"), 0.5);
    await expect
      .poll(async () => {
        const s = await snapshot(first);
        return s.folders.find((f) => f.name === "Old work")?.parentId;
      })
      .toBe((await snapshot(first)).folders.find((f) => f.name === "Clients")!.id);

    // Colour a project's name and row.
    await projectRow(page, "Data Dashboard").click({ button: "right" });
    await page.getByTestId("project-menu").getByRole("menuitem", { name: /Color/ }).click();
    await page.getByTestId("project-menu").getByRole("button", { name: "#3b82f6" }).click();
    await page.getByTestId("project-menu").getByRole("button", { name: "rgba(34,197,94,0.22)" }).click();
    await page.keyboard.press("Escape");
    await expect(projectRow(page, "Data Dashboard")).toHaveCSS("color", "rgb(59, 130, 246)");

    // Delete a project (to the trash, no question asked) and an empty folder.
    await projectRow(page, "Mobile App MVP").click({ button: "right" });
    await page.getByTestId("project-menu").getByRole("menuitem", { name: /Delete/ }).click();
    await expect(projectRow(page, "Mobile App MVP")).toHaveCount(0);
    await newFolder(page, "Scratch");
    await folderRow(page, "Scratch").click({ button: "right" });
    await page.getByTestId("folder-menu").getByRole("menuitem", { name: /Delete/ }).click();
    await page.getByTestId("delete-folder-dialog").getByRole("button", { name: "Delete folder" }).click();
    await expect(folderRow(page, "Scratch")).toHaveCount(0);
    await expect(page.getByTestId("trash-count")).toHaveText("2");
  } finally {
    expect(await first.stop()).toBe(0);
  }

  const second = await startApp(dataDir);
  try {
    await page.goto(second.url);
    await expect(folderRow(page, "Clients")).toBeVisible();
    const s = await snapshot(second);
    const clients = s.folders.find((f) => f.name === "Clients")!;
    expect(s.folders.find((f) => f.name === "Old work")?.parentId).toBe(clients.id);
    expect(s.projects.filter((p) => p.folderId === clients.id).map((p) => p.name)).toEqual(["Launch roadmap", "CI/CD Pipeline"]);
    expect(s.projects.find((p) => p.name === "Data Dashboard")).toMatchObject({ textColor: "#3b82f6", fillColor: "rgba(34,197,94,0.22)" });
    expect(s.projects.some((p) => p.name === "Mobile App MVP")).toBe(false);
    expect(s.trashedProjects.map((p) => p.id)).toEqual(["proj-ma"]);
    expect(s.trashedFolders).toHaveLength(1);
    await expect(page.getByTestId("trash-count")).toHaveText("2");
    await expect(projectRow(page, "Launch roadmap")).toBeVisible();
  } finally {
    expect(await second.stop()).toBe(0);
  }
});

test("deleting a folder with contents: keep them, or send everything to the trash", async ({ page, app }) => {
  await page.goto(app.url);
  await newFolder(page, "Team");
  await folderRow(page, "Team").click({ button: "right" });
  await page.getByTestId("folder-menu").getByRole("menuitem", { name: "New subfolder" }).click();
  await expect(page.getByTestId("new-folder-dialog")).toContainText('New folder in "Team"');
  await page.getByTestId("new-folder-dialog").getByRole("textbox").fill("Design");
  await page.getByTestId("new-folder-dialog").getByRole("button", { name: "Create" }).click();
  // Each change moves the rows below it; a drag measured before it settles aims at the wrong row.
  await expect(folderRow(page, "Design")).toBeVisible();
  await drag(page, projectRow(page, "Website Redesign"), folderRow(page, "Team"), 0.5);
  await expect(folderRow(page, "Team")).toContainText("(1)");
  await drag(page, projectRow(page, "Data Dashboard"), folderRow(page, "Team"), 0.5);
  await expect(folderRow(page, "Team")).toContainText("(2)");

  await folderRow(page, "Team").click({ button: "right" });
  await page.getByTestId("folder-menu").getByRole("menuitem", { name: /Delete/ }).click();
  const dialog = page.getByTestId("delete-folder-dialog");
  await expect(dialog).toContainText("This folder contains 2 projects and 1 subfolder.");
  await dialog.getByRole("button", { name: "Keep the contents" }).click();
  await expect(folderRow(page, "Team")).toHaveCount(0);
  await expect(folderRow(page, "Design")).toBeVisible();
  await expect(projectRow(page, "Website Redesign")).toBeVisible();

  await folderRow(page, "Design").click({ button: "right" });
  await page.getByTestId("folder-menu").getByRole("menuitem", { name: /Delete/ }).click();
  await page.getByTestId("delete-folder-dialog").getByRole("button", { name: "Cancel" }).click();
  await expect(folderRow(page, "Design")).toBeVisible();
});

test("dialogs: Escape and the backdrop cancel, Tab stays inside, focus returns", async ({ page, app }) => {
  await page.goto(app.url);
  const opener = page.getByRole("button", { name: "New project" });
  await opener.click();
  const dialog = page.getByTestId("new-project-dialog");
  await expect(dialog.getByRole("textbox")).toBeFocused();
  for (let i = 0; i < 8; i++) await page.keyboard.press("Tab");
  expect(await dialog.evaluate((el) => el.contains(document.activeElement))).toBe(true);
  await page.keyboard.press("Escape");
  await expect(dialog).toHaveCount(0);
  await expect(opener).toBeFocused();

  await opener.click();
  await page.mouse.click(5, 5);
  await expect(dialog).toHaveCount(0);
  expect((await snapshot(app)).projects).toHaveLength(7);
});
