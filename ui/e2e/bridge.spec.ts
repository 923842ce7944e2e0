import { expect, nextEventAfterCall, test } from "./fixtures";

test("the page reaches the core: appInfo answers and an event arrives", async ({ page, app }) => {
  await page.goto(app.url);
  await expect(page.getByTestId("frame")).toBeVisible();
  // The token leaves the address bar once the page has it.
  expect(new URL(page.url()).searchParams.has("token")).toBe(false);

  // The same call the page's bridge makes, checked for its exact answer.
  const reply = await page.evaluate(async (token) => {
    const r = await fetch("/api/invoke", {
      method: "POST",
      headers: { "Content-Type": "application/json", Authorization: `Bearer ${token}` },
      body: JSON.stringify({ name: "appInfo", args: {} }),
    });
    return r.json();
  }, app.token);
  // `seq` names the last store change sent before the answer.
  expect(reply).toEqual({
    ok: true,
    result: { name: "Velmora", version: "0.3.1", identifier: "com.velmora.app", description: "Velmora desktop" },
    seq: expect.any(Number),
  });

  // A second tab's readiness is announced to the first as an event.
  const event = nextEventAfterCall(page, app.token, "app:pagesReady", {
    name: "pageReady",
    args: { transport: "browser" },
  });
  await expect(event).resolves.toEqual({ count: 2 });
});

test("deep paths of the page load the page", async ({ page, app }) => {
  await page.goto(`${app.origin}/some/deep/path?token=${app.token}`);
  await expect(page.getByTestId("frame")).toBeVisible();
});

test("API calls without the right token or from another origin are refused", async ({ request, app }) => {
  const call = (headers: Record<string, string>) =>
    request.post(`${app.origin}/api/invoke`, { headers, data: { name: "appInfo", args: {} } });

  const cases: Array<{ what: string; headers: Record<string, string>; status: number }> = [
    { what: "no token", headers: {}, status: 401 },
    { what: "wrong token", headers: { Authorization: `Bearer ${"0".repeat(64)}` }, status: 401 },
    { what: "token without Bearer", headers: { Authorization: app.token }, status: 401 },
    { what: "foreign origin", headers: { Authorization: `Bearer ${app.token}`, Origin: "http://evil.example" }, status: 403 },
    { what: "foreign host", headers: { Authorization: `Bearer ${app.token}`, Host: "evil.example" }, status: 403 },
    { what: "the right token", headers: { Authorization: `Bearer ${app.token}` }, status: 200 },
  ];
  for (const c of cases) {
    const response = await call(c.headers);
    expect(response.status(), c.what).toBe(c.status);
  }

  const events = await request.get(`${app.origin}/api/events?token=wrong`);
  expect(events.status()).toBe(401);
});

test("a bad call gets an error and the core keeps serving", async ({ request, app }) => {
  const headers = { Authorization: `Bearer ${app.token}` };
  const bad = await request.post(`${app.origin}/api/invoke`, { headers, data: "{not json" });
  expect(bad.status()).toBe(400);
  const unknown = await request.post(`${app.origin}/api/invoke`, { headers, data: { name: "noSuchCommand" } });
  expect(await unknown.json()).toEqual({ ok: false, error: "unknown command: noSuchCommand", seq: expect.any(Number) });
  const wrongType = await request.post(`${app.origin}/api/invoke`, {
    headers,
    data: { name: "pageReady", args: { transport: 5 } },
  });
  expect((await wrongType.json()).ok).toBe(false);
  const good = await request.post(`${app.origin}/api/invoke`, { headers, data: { name: "appInfo" } });
  expect((await good.json()).ok).toBe(true);
});
