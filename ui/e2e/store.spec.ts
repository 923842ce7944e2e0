import { expect, invokeApp as call, nextEventAfterCall, startApp, test, waitForHydration } from "./fixtures";

const paragraph = (text: string) => ({ type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text }] }] });

test("a first start shows the demo projects, and the page's mirror receives changes", async ({ page, app }) => {
  await waitForHydration(app);
  const snapshot = (await call(app, "getSnapshot")) as { projects: { id: string }[] };
  expect(snapshot.projects.map((p) => p.id)).toEqual(["proj-ws", "proj-ma", "proj-api", "proj-dd", "proj-ec", "proj-ci", "proj-ur"]);

  await page.goto(app.url);
  await expect(page.getByTestId("frame")).toBeVisible();
  // A store:changed delta reaches an open page.
  const delta = nextEventAfterCall(page, app.token, "store:changed", {
    name: "renameProject",
    args: { id: "proj-ws", name: "Site refresh" },
  });
  const payload = (await delta) as { projects?: { upsert?: { id: string; name: string }[] } };
  expect(payload.projects?.upsert?.[0]).toMatchObject({ id: "proj-ws", name: "Site refresh" });
  // A rename sends one project's metadata, not the list.
  expect(JSON.stringify(payload).length).toBeLessThan(2000);
});

test("an edit made just before the process is stopped is there after a restart", async ({ dataDir }) => {
  const first = await startApp(dataDir);
  await waitForHydration(first);
  const id = (await call(first, "addProject", { name: "Notes", kind: "text" })) as string;
  await call(first, "updateProjectContent", { id, document: paragraph("the last sentence typed") });
  // Stopped at once: the 100 ms debounce has not fired yet.
  expect(await first.stop()).toBe(0);

  const second = await startApp(dataDir);
  try {
    await waitForHydration(second);
    const snapshot = (await call(second, "getSnapshot")) as { projects: { id: string; name: string }[] };
    expect(snapshot.projects.find((p) => p.id === id)?.name).toBe("Notes");
    const stored = (await call(second, "getProjectContent", { id })) as { content: unknown };
    expect(JSON.stringify(stored.content)).toContain("the last sentence typed");
  } finally {
    expect(await second.stop()).toBe(0);
  }
});
