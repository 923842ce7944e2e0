// Prints the one table scripts/bench ends with: each figure that matters for a
// large library, as measured in this run, beside its target. Reads the Google
// Benchmark JSON files and the page benchmark's page.json from the folder given.
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

const dir = process.argv[2];
const runs = new Map(); // benchmark name -> its entry
let page = null;
for (const file of existsSync(dir) ? readdirSync(dir) : []) {
  const text = readFileSync(join(dir, file), "utf8");
  if (file === "page.json") {
    page = JSON.parse(text);
    continue;
  }
  if (!file.endsWith(".json")) continue;
  try {
    for (const b of JSON.parse(text).benchmarks ?? []) if (b.run_type !== "aggregate") runs.set(b.name, b);
  } catch {
    // A benchmark that died mid-write leaves half a file: its rows show "not run".
  }
}

const toMs = { ns: 1e-6, us: 1e-3, ms: 1, s: 1000 };
/** A benchmark's figure: a counter, or "time" for its real time in ms. The name may leave out "/iterations:N" and the like. */
function figure(name, key) {
  const b = runs.get(name) ?? [...runs.values()].find((r) => r.name.startsWith(`${name}/`));
  if (!b) return undefined;
  return key === "time" ? b.real_time * (toMs[b.time_unit] ?? 1) : b[key];
}
const longestBlock = () => {
  const blocks = [...runs.values()].map((b) => b.longest_loop_block_ms).filter((v) => typeof v === "number");
  return blocks.length ? Math.max(...blocks) : undefined;
};

// [work, value, unit, target]; the value is undefined when its benchmark did not run.
const rows = [
  ["Page load until the sidebar is drawn (Chromium)", page?.sidebarMs, "ms", 1500],
  ["Page: search palette answering", page?.paletteMs, "ms", undefined],
  ["Page: 1 MB document shown and editable", page?.documentMs, "ms", undefined],
  ["Page: JS heap after load", page?.heapMb, "MB", undefined],
  ["Snapshot the page loads (lists) — size", page?.listsMb, "MB", 3],
  ["Snapshot the page loads (lists) — time", page?.listsMs, "ms", 100],
  ["Every task, read in windows after the lists — time", page?.tasksMs, "ms", undefined],
  ["Longest task window (one task of the core loop, through HTTP)", page?.taskWindowMs, "ms", 50],
  ["Core start until hydrated", figure("BM_Hydrate", "hydrate_ms"), "ms", 1000],
  ["Core memory after hydration (PSS)", figure("BM_Hydrate", "pss_mb"), "MB", 350],
  ["Import of the backup", figure("BM_ImportBackup", "time"), "ms", 10000],
  ["Import of the backup — peak memory", figure("BM_ImportBackup", "peak_mb"), "MB", 1200],
  ["Export of the library", figure("BM_ExportBackup", "time"), "ms", 5000],
  ["search right after an edit (mean, in process)", figure("BM_SearchAfterEdit/1", "time"), "ms", 20],
  ["search idle (mean, in process)", figure("BM_SearchCommand/1", "time"), "ms", 10],
  ["10,000 task toggles until durable", figure("BM_ToggleTaskStorm", "until_durable_ms"), "ms", 2000],
  ["Sync pull into an empty device", figure("BM_PullIntoEmptyDevice", "seconds"), "s", 5],
  ["Bootstrap of the library", figure("BM_BootstrapDataset", "seconds"), "s", 15],
  ["Longest block of the core loop (any benchmark above)", longestBlock(), "ms", 50],
];

const shown = (v, unit) => (v === undefined ? "not run" : `${v >= 100 ? v.toFixed(0) : v.toFixed(1)} ${unit}`);
const lines = [["Work", "Measured", "Target", ""]];
for (const [work, value, unit, target] of rows) {
  const verdict = value === undefined || target === undefined ? "" : value <= target ? "met" : "not met";
  lines.push([work, shown(value, unit), target === undefined ? "—" : `< ${target} ${unit}`, verdict]);
}
const widths = lines[0].map((_, i) => Math.max(...lines.map((l) => l[i].length)));
const row = (l) => `| ${l.map((c, i) => c.padEnd(widths[i])).join(" | ")} |`;
console.log(row(lines[0]));
console.log(`|${widths.map((w) => "-".repeat(w + 2)).join("|")}|`);
for (const l of lines.slice(1)) console.log(row(l));
