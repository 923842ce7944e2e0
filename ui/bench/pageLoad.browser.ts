// Opening the page on a large library: `velmora --serve` on the benchmark
// dataset (10,000 projects, 100,000 tasks, 500 folders, ten 1 MB documents),
// the core hydrated before the page is asked for. Per run, in a fresh browser
// context: navigation → sidebar drawn; the page's DOM size and JS heap then;
// search palette opened → the core's answer to a query drawn; a 1 MB
// document opened → shown and editable. Apart: the snapshot's size and time
// as the page's request sees them. Figures are printed, never asserted.
//
// Run: cd ui && npx playwright test -c bench/playwright.config.ts
// (scripts/bench runs it after the C++ benchmarks). Environment:
//   VELMORA_BENCH_DATA    dataset folder; made with make_dataset when empty
//                         (default <tmp>/velmora-bench-page-dataset)
//   VELMORA_MAKE_DATASET  the make_dataset program (default: build-bench, then build)
//   VELMORA_BIN           the program (default build/velmora)
//   VELMORA_BENCH_RUNS    page loads to time (default 3)
import { test, type Browser, type Page } from "@playwright/test";
import { execFileSync } from "node:child_process";
import { cpSync, existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { cpus, loadavg, tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { invokeApp, startApp, type RunningApp } from "../e2e/fixtures";

const repo = resolve(fileURLToPath(new URL("../..", import.meta.url)));
const RUNS = Number(process.env.VELMORA_BENCH_RUNS ?? 3);
const WAIT = 10 * 60_000;
const QUERY = "roadmap";

interface LightSnapshot {
  hydrated: boolean;
  projects: { id: string; createdAt: number; dateKey?: string | null; tasks?: unknown[]; taskCount?: number }[];
  trashedProjects: unknown[];
  folders: unknown[];
}

/** The dataset folder, made on first use. */
function dataset(): string {
  const dir = process.env.VELMORA_BENCH_DATA || join(tmpdir(), "velmora-bench-page-dataset");
  if (existsSync(join(dir, "velmora.db"))) return dir;
  const candidates = [
    process.env.VELMORA_MAKE_DATASET,
    join(repo, "build-bench/bench/make_dataset"),
    join(repo, "build/bench/make_dataset"),
  ];
  const maker = candidates.find((c) => c && existsSync(c));
  if (!maker) throw new Error("no make_dataset program: build the target make_dataset or set VELMORA_MAKE_DATASET");
  console.log(`making the dataset in ${dir} ...`);
  execFileSync(maker, [dir], { stdio: "inherit" });
  return dir;
}

const mb = (bytes: number) => `${(bytes / 1048576).toFixed(1)} MB`;
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)] ?? NaN;

/**
 * Sends a command as the page does and times it to the last byte. A
 * connection the server closed as idle between two requests is retried once.
 */
async function timedCall<T>(
  app: RunningApp,
  name: string,
  args: Record<string, unknown> = {},
): Promise<{ ms: number; bytes: number; result: T }> {
  try {
    return await callOnce<T>(app, name, args);
  } catch {
    return await callOnce<T>(app, name, args);
  }
}

async function callOnce<T>(
  app: RunningApp,
  name: string,
  args: Record<string, unknown>,
): Promise<{ ms: number; bytes: number; result: T }> {
  const t0 = performance.now();
  const response = await fetch(`${app.origin}/api/invoke`, {
    method: "POST",
    headers: { "Content-Type": "application/json", Authorization: `Bearer ${app.token}` },
    body: JSON.stringify({ name, args }),
  });
  const text = await response.text();
  const ms = performance.now() - t0;
  return { ms, bytes: Buffer.byteLength(text), result: (JSON.parse(text) as { result: T }).result };
}

/** The window the page's mirror asks for (TASK_WINDOW in src/store/storeMirror.ts). */
const TASK_WINDOW = 4_000;

/** Every task, read window by window as the page's mirror reads them. */
async function timedTaskWindows(app: RunningApp): Promise<{ ms: number; bytes: number; windows: number; longestMs: number }> {
  let after: string | null = null;
  const total = { ms: 0, bytes: 0, windows: 0, longestMs: 0 };
  do {
    const r: { ms: number; bytes: number; result: { next: string | null } } = await timedCall(
      app,
      "getAllTasks",
      after === null ? { limit: TASK_WINDOW } : { after, limit: TASK_WINDOW },
    );
    total.ms += r.ms;
    total.bytes += r.bytes;
    total.windows++;
    total.longestMs = Math.max(total.longestMs, r.ms);
    after = r.result.next;
  } while (after !== null);
  return total;
}

/** The lists the page loads first: the snapshot without tasks. */
const timedSnapshot = async (app: RunningApp) => {
  const r = await timedCall<LightSnapshot>(app, "getSnapshot", { tasks: false });
  return { ...r, snapshot: r.result };
};

/**
 * A project with a 1 MB document: the dataset spreads them evenly over the
 * creation order (every tenth of the projects, from the first), so the
 * candidates are asked for their documents and the largest is taken.
 */
async function largeDocumentProject(app: RunningApp, s: LightSnapshot): Promise<{ id: string; bytes: number }> {
  const total = s.projects.length + s.trashedProjects.length;
  const step = Math.max(1, Math.floor(total / 10));
  const first = Math.min(...s.projects.map((p) => p.createdAt));
  const candidates = s.projects.filter((p) => !p.dateKey && Math.round((p.createdAt - first) / 600_000) % step === 0);
  let best = { id: "", bytes: 0 };
  for (const p of candidates.slice(0, 10)) {
    const bytes = JSON.stringify(await invokeApp(app, "getProjectContent", { id: p.id })).length;
    if (bytes > best.bytes) best = { id: p.id, bytes };
  }
  return best;
}

interface PageFigures {
  sidebarMs: number;
  domNodes: number;
  heapBytes: number;
  paletteMs: number;
  documentMs: number;
}

async function heapUsed(page: Page): Promise<number> {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("HeapProfiler.collectGarbage");
  const { usedSize } = await cdp.send("Runtime.getHeapUsage");
  await cdp.detach();
  return usedSize;
}

async function loadOnce(browser: Browser, app: RunningApp, largeId: string): Promise<PageFigures> {
  const context = await browser.newContext();
  const page = await context.newPage();
  try {
    // The moment the first tree row enters the page, on the page's own clock (0 = navigation start).
    await page.addInitScript(() => {
      const w = window as unknown as { sidebarAt?: number };
      const seen = () => document.querySelector('[data-testid="project-row"], [data-testid="folder-row"]');
      const observer = new MutationObserver(() => {
        if (w.sidebarAt === undefined && seen()) {
          w.sidebarAt = performance.now();
          observer.disconnect();
        }
      });
      observer.observe(document, { childList: true, subtree: true });
    });
    await page.goto(`${app.url}#/dashboard`, { timeout: WAIT });
    await page.waitForFunction(() => (window as unknown as { sidebarAt?: number }).sidebarAt !== undefined, null, { timeout: WAIT });
    // After the first paint of the tree.
    const sidebarMs = await page.evaluate(
      () => new Promise<number>((r) => requestAnimationFrame(() => r((window as unknown as { sidebarAt: number }).sidebarAt))),
    );
    await page.waitForTimeout(1000);
    const domNodes = await page.evaluate(() => document.getElementsByTagName("*").length);
    const heapBytes = await heapUsed(page);

    const palette = page.getByTestId("search-palette");
    let t0 = performance.now();
    await page.keyboard.press("Control+k");
    await palette.getByRole("combobox").fill(QUERY);
    await palette.locator('[role="group"]:not([aria-label="Recent"]) [data-testid="search-row"]').first().waitFor({ timeout: WAIT });
    const paletteMs = performance.now() - t0;
    await page.keyboard.press("Escape");

    t0 = performance.now();
    await page.evaluate((id) => (location.hash = `#/project/${id}`), largeId);
    const editor = page.locator(".velmora-editor[contenteditable=true]");
    await editor.waitFor({ timeout: WAIT });
    await page.waitForFunction(() => (document.querySelector(".velmora-editor")?.childElementCount ?? 0) > 100, null, { timeout: WAIT });
    const documentMs = performance.now() - t0;
    return { sidebarMs, domNodes, heapBytes, paletteMs, documentMs };
  } finally {
    await context.close();
  }
}

test("page load on a library of 10,000 projects", async ({ browser }) => {
  const work = mkdtempSync(join(tmpdir(), "velmora-page-bench-"));
  // A copy per run: the program writes its settings and upgrades as it opens a folder.
  cpSync(dataset(), work, { recursive: true });
  const app = await startApp(work);
  try {
    const hydrateStart = performance.now();
    let first = await timedSnapshot(app);
    while (!first.snapshot.hydrated) {
      await new Promise((r) => setTimeout(r, 250));
      first = await timedSnapshot(app);
    }
    console.log(`core hydrated (seen by the bench) after ${(performance.now() - hydrateStart).toFixed(0)} ms`);
    // Figures scale with the machine's other work; say how busy it was.
    console.log(`machine: ${cpus().length} cores, load average ${loadavg()[0]!.toFixed(1)}`);
    const s = first.snapshot;
    const liveTasks = s.projects.reduce((n, p) => n + (p.taskCount ?? p.tasks?.length ?? 0), 0);
    console.log(
      `library: ${s.projects.length} live projects, ${s.trashedProjects.length} trashed, ${s.folders.length} folders, ${liveTasks} live tasks`,
    );

    const snaps = [];
    const tasks = [];
    for (let i = 0; i < 3; i++) {
      snaps.push(await timedSnapshot(app));
      tasks.push(await timedTaskWindows(app));
    }
    const listsMs = median(snaps.map((x) => x.ms));
    const tasksMs = median(tasks.map((x) => x.ms));
    const windowMs = median(tasks.map((x) => x.longestMs));
    console.log(`lists (getSnapshot without tasks): ${mb(snaps[0]!.bytes)}, ${listsMs.toFixed(0)} ms (median of 3, to the last byte)`);
    console.log(
      `every task (getAllTasks in ${tasks[0]!.windows} windows of ${TASK_WINDOW} tasks): ${mb(tasks[0]!.bytes)}, ${tasksMs.toFixed(0)} ms, ` +
        `longest window ${windowMs.toFixed(0)} ms (medians of 3)`,
    );

    const large = await largeDocumentProject(app, s);
    console.log(`large document: project ${large.id}, ${mb(large.bytes)} of JSON`);

    const runs: PageFigures[] = [];
    for (let i = 0; i < RUNS; i++) {
      const r = await loadOnce(browser, app, large.id);
      runs.push(r);
      console.log(
        `run ${i + 1}: sidebar drawn ${r.sidebarMs.toFixed(0)} ms after navigation; ${r.domNodes} DOM nodes, JS heap ${mb(r.heapBytes)}; ` +
          `palette answered "${QUERY}" in ${r.paletteMs.toFixed(0)} ms; 1 MB document editable in ${r.documentMs.toFixed(0)} ms`,
      );
    }
    const m = (key: keyof PageFigures) => median(runs.map((r) => r[key]));
    console.log(
      `median of ${runs.length}: sidebar ${m("sidebarMs").toFixed(0)} ms, ${m("domNodes")} DOM nodes, JS heap ${mb(m("heapBytes"))}, ` +
        `palette ${m("paletteMs").toFixed(0)} ms, document ${m("documentMs").toFixed(0)} ms`,
    );
    // For the table scripts/bench prints at the end.
    const out = process.env.VELMORA_BENCH_OUT;
    if (out)
      writeFileSync(
        join(out, "page.json"),
        JSON.stringify({
          sidebarMs: m("sidebarMs"),
          paletteMs: m("paletteMs"),
          documentMs: m("documentMs"),
          heapMb: m("heapBytes") / (1 << 20),
          domNodes: m("domNodes"),
          listsMb: snaps[0]!.bytes / (1 << 20),
          listsMs,
          tasksMs,
          taskWindowMs: windowMs,
        }),
      );
  } finally {
    await app.stop();
    rmSync(work, { recursive: true, force: true });
  }
});
