import { rmSync } from "node:fs";
import { expect, startApp, test } from "./fixtures";

async function call(origin: string, token: string, name: string, args: Record<string, unknown> = {}) {
  const response = await fetch(`${origin}/api/invoke`, {
    method: "POST",
    headers: { "Content-Type": "application/json", Authorization: `Bearer ${token}` },
    body: JSON.stringify({ name, args }),
  });
  return (await response.json()) as { ok: boolean; result?: unknown; error?: string };
}

async function must(origin: string, token: string, name: string, args: Record<string, unknown> = {}) {
  const reply = await call(origin, token, name, args);
  if (!reply.ok) throw new Error(`${name}: ${reply.error}`);
  return reply.result;
}

async function waitForHydration(origin: string, token: string) {
  await expect.poll(async () => ((await must(origin, token, "getSnapshot")) as { hydrated: boolean }).hydrated).toBe(true);
}

test("a backup exported from one data folder replaces another's, and its open page reloads", async ({ page, app, dataDir }) => {
  // The source: a project of its own, then the whole data as one file.
  const sourceDir = `${dataDir}-source`;
  const source = await startApp(sourceDir);
  let text = "";
  try {
    await waitForHydration(source.origin, source.token);
    await must(source.origin, source.token, "addProject", { name: "Exported notes", kind: "text" });
    text = (await must(source.origin, source.token, "exportBackup")) as string;
  } finally {
    expect(await source.stop()).toBe(0);
    rmSync(sourceDir, { recursive: true, force: true });
  }
  expect(Object.keys(JSON.parse(text))).toEqual(["projects", "folders", "tasks", "meta", "exportedAt", "schemaVersion"]);

  await waitForHydration(app.origin, app.token);
  await must(app.origin, app.token, "addProject", { name: "Only here", kind: "text" });
  await page.goto(app.url);
  await expect(page.getByText("Only here").first()).toBeVisible();

  // A refused file changes nothing and the page stays as it is.
  await page.evaluate(() => ((window as unknown as { beforeImport: boolean }).beforeImport = true));
  const refused = await call(app.origin, app.token, "importBackup", { text: '{"schemaVersion": 2}' });
  expect(refused.error).toBe(
    "This backup was made by a newer version of Velmora (schema 2, supported 1). Update the app to import it.",
  );
  expect(await page.evaluate(() => (window as unknown as { beforeImport?: boolean }).beforeImport)).toBe(true);

  await must(app.origin, app.token, "importBackup", { text });
  // Asked while the page reloads, the question has no page to run in: ask again.
  const marked = () => page.evaluate(() => (window as unknown as { beforeImport?: boolean }).beforeImport ?? false).catch(() => "reloading");
  await expect.poll(marked).toBe(false);
  await expect(page.getByText("Exported notes").first()).toBeVisible();
  await expect(page.getByText("Only here")).toHaveCount(0);
  await page.screenshot({ path: "test-results/backup-after-import.png" });
});
