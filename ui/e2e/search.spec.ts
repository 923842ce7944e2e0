import { expect, test } from "./fixtures";

test("the search palette: Ctrl+K, recent projects, groups, keys and opening hits", async ({ page, app }) => {
  await page.goto(`${app.url}#/dashboard`);
  await expect(page.getByTestId("frame")).toBeVisible();

  await page.keyboard.press("Control+k");
  const palette = page.getByTestId("search-palette");
  await expect(palette.getByRole("combobox")).toBeFocused();
  await expect(palette.getByRole("group", { name: "Recent" }).getByTestId("search-row")).toHaveCount(7);

  // A task hit: Down moves to it, Enter opens the task's route.
  await palette.getByRole("combobox").fill("stripe");
  await expect(palette.getByRole("group", { name: "Tasks" })).toContainText("Integrate Stripe payment processing");
  await expect(palette.locator("mark").first()).toHaveText(/stripe/i);
  const rows = palette.getByTestId("search-row");
  const kinds = await rows.evaluateAll((els) => els.map((e) => (e as HTMLElement).dataset.kind));
  const taskAt = kinds.indexOf("task");
  for (let i = 0; i < taskAt; i++) await page.keyboard.press("ArrowDown");
  await expect(rows.nth(taskAt)).toHaveAttribute("aria-selected", "true");
  await page.keyboard.press("Enter");
  await expect(palette).toHaveCount(0);
  await expect(page).toHaveURL(/#\/project\/proj-api\/task\/api-t1$/);

  // Up from the first row wraps to the last; Escape closes.
  await page.keyboard.press("Control+k");
  await palette.getByRole("combobox").fill("dashboard");
  await expect(palette.getByRole("group", { name: "Projects" })).toBeVisible();
  await expect(rows.first()).toHaveAttribute("aria-selected", "true");
  // Results arrive in more than one answer; count them once they stop changing.
  let count = -1;
  await expect
    .poll(async () => {
      const now = await rows.count();
      const settled = now === count;
      count = now;
      return settled;
    }, { intervals: [250, 250, 500] })
    .toBe(true);
  await page.keyboard.press("ArrowUp");
  await expect(rows.nth(count - 1)).toHaveAttribute("aria-selected", "true");
  await page.keyboard.press("Escape");
  await expect(palette).toHaveCount(0);

  // A project hit by pointer.
  await page.getByRole("button", { name: "Search" }).click();
  await palette.getByRole("combobox").fill("mobile app");
  await palette.getByRole("group", { name: "Projects" }).getByTestId("search-row").first().click();
  await expect(page).toHaveURL(/#\/project\/proj-ma$/);

  // No results.
  await page.keyboard.press("Control+k");
  await palette.getByRole("combobox").fill("zzqqxx");
  await expect(palette).toContainText("No results");
  await page.mouse.click(5, 5);
  await expect(palette).toHaveCount(0);
});

test("a heading hit records the pending heading and opens its project", async ({ page, app }) => {
  await page.goto(`${app.url}#/dashboard`);
  await expect(page.getByTestId("frame")).toBeVisible();
  await page.evaluate(() => {
    (window as unknown as { headings: number }).headings = 0;
    window.addEventListener("velmora:pending-heading", () => (window as unknown as { headings: number }).headings++);
  });
  await page.keyboard.press("Control+k");
  const palette = page.getByTestId("search-palette");
  await palette.getByRole("combobox").fill("Security Requirements");
  await palette.getByRole("group", { name: "Headings" }).getByTestId("search-row").first().click();
  await expect(page).toHaveURL(/#\/project\/proj-api$/);
  expect(await page.evaluate(() => (window as unknown as { headings: number }).headings)).toBe(1);
});
