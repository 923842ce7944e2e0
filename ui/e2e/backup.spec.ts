import { rmSync } from "node:fs";
import { expect, invokeApp as must, invokeReply as call, startApp, test, waitForHydration } from "./fixtures";

test("a backup exported from one data folder replaces another's, and its open page reloads", async ({ page, app, dataDir }) => {
  // The source: a project of its own, then the whole data as one file.
  const sourceDir = `${dataDir}-source`;
  const source = await startApp(sourceDir);
  let text = "";
  try {
    await waitForHydration(source);
    await must(source, "addProject", { name: "Exported notes", kind: "text" });
    text = (await must(source, "exportBackup")) as string;
  } finally {
    expect(await source.stop()).toBe(0);
    rmSync(sourceDir, { recursive: true, force: true });
  }
  expect(Object.keys(JSON.parse(text))).toEqual(["projects", "folders", "tasks", "meta", "exportedAt", "schemaVersion"]);

  await waitForHydration(app);
  await must(app, "addProject", { name: "Only here", kind: "text" });
  await page.goto(app.url);
  await expect(page.getByText("Only here").first()).toBeVisible();

  // A refused file changes nothing and the page stays as it is.
  await page.evaluate(() => ((window as unknown as { beforeImport: boolean }).beforeImport = true));
  const refused = await call(app, "importBackup", { text: '{"schemaVersion": 2}' });
  expect(refused.error).toBe(
    "This backup was made by a newer version of Velmora (schema 2, supported 1). Update the app to import it.",
  );
  expect(await page.evaluate(() => (window as unknown as { beforeImport?: boolean }).beforeImport)).toBe(true);

  await must(app, "importBackup", { text });
  // Asked while the page reloads, the question has no page to run in: ask again.
  const marked = () => page.evaluate(() => (window as unknown as { beforeImport?: boolean }).beforeImport ?? false).catch(() => "reloading");
  await expect.poll(marked).toBe(false);
  await expect(page.getByText("Exported notes").first()).toBeVisible();
  await expect(page.getByText("Only here")).toHaveCount(0);
  await page.screenshot({ path: "test-results/backup-after-import.png" });
});
