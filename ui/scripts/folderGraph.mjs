// Draws which top-level folders of ui/src import which, one row per floor
// (lowest at the bottom), as an SVG: node scripts/folderGraph.mjs > ARCHITECTURE-graph.svg
import fs from "node:fs";
import path from "node:path";

const src = path.join(import.meta.dirname, "..", "src");
const FLOORS = [
  ["main.tsx"],
  ["app"],
  ["documents", "views", "canvas", "settings", "ai", "sync"],
  ["kit"],
  ["shell"],
  ["store"],
  ["bridge"],
];

const files = [];
(function walk(dir) {
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) walk(full);
    else if (/\.(ts|tsx)$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name)) files.push(full);
  }
})(src);

const top = (file) => path.relative(src, file).split(path.sep)[0];
const resolve = (from, spec) => {
  const base = path.resolve(path.dirname(from), spec);
  for (const ext of ["", ".ts", ".tsx", "/index.ts"]) if (fs.existsSync(base + ext) && fs.statSync(base + ext).isFile()) return base + ext;
  return null;
};

const edges = new Map();
const subfolders = new Map();
for (const file of files) {
  const from = top(file);
  const parts = path.relative(src, file).split(path.sep);
  if (parts.length > 2) (subfolders.get(from) ?? subfolders.set(from, new Set()).get(from)).add(parts[1]);
  for (const [, spec] of fs.readFileSync(file, "utf8").matchAll(/from\s+"(\.[^"]+)"/g)) {
    const target = resolve(file, spec);
    if (!target || !target.startsWith(src)) continue;
    const to = top(target);
    if (to !== from) edges.set(`${from}>${to}`, (edges.get(`${from}>${to}`) ?? 0) + 1);
  }
}

const present = new Set(files.map(top));
const rows = FLOORS.map((floor) => floor.filter((f) => present.has(f))).filter((row) => row.length > 0);
const W = 230,
  H = 58,
  GAP_X = 40,
  GAP_Y = 70,
  PAD = 30;
const width = Math.max(...rows.map((r) => r.length)) * (W + GAP_X) - GAP_X + 2 * PAD;
const pos = new Map();
rows.forEach((row, y) => {
  const rowWidth = row.length * (W + GAP_X) - GAP_X;
  row.forEach((name, x) => pos.set(name, { x: (width - rowWidth) / 2 + x * (W + GAP_X), y: PAD + y * (H + GAP_Y) }));
});
const height = PAD * 2 + rows.length * (H + GAP_Y) - GAP_Y;

const esc = (s) => s.replace(/&/g, "&amp;").replace(/</g, "&lt;");
const out = [
  `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" font-family="Inter, sans-serif" font-size="12">`,
  `<defs><marker id="a" viewBox="0 0 10 10" refX="10" refY="5" markerWidth="8" markerHeight="8" markerUnits="userSpaceOnUse" orient="auto"><path d="M0,0L10,5L0,10z" fill="#64748b"/></marker></defs>`,
  `<rect width="100%" height="100%" fill="#fff"/>`,
];
// Each edge leaves its source's bottom and enters its target's top at its own
// point, ordered by where the other end sits, so parallel edges stay apart.
const drawn = [...edges]
  .map(([key, count]) => ({ from: key.split(">")[0], to: key.split(">")[1], count }))
  .filter((e) => pos.has(e.from) && pos.has(e.to));
const slot = (list, end, other) => {
  const mine = drawn.filter((e) => e[end] === list).sort((p, q) => pos.get(p[other]).x - pos.get(q[other]).x);
  return (edge) => (mine.indexOf(edge) + 1) / (mine.length + 1);
};
for (const edge of drawn) {
  const a = pos.get(edge.from),
    b = pos.get(edge.to);
  const up = b.y <= a.y;
  const x1 = a.x + W * slot(edge.from, "from", "to")(edge),
    y1 = a.y + H;
  const x2 = b.x + W * slot(edge.to, "to", "from")(edge),
    y2 = b.y;
  const colour = up ? "#dc2626" : "#64748b";
  out.push(
    `<path d="M${x1},${y1} C${x1},${(y1 + y2) / 2} ${x2},${(y1 + y2) / 2} ${x2},${y2}" fill="none" stroke="${colour}" stroke-width="${1 + Math.log2(edge.count)}" opacity="0.55" marker-end="url(#a)"><title>${edge.from} → ${edge.to}: ${edge.count} imports</title></path>`,
  );
}
for (const [name, { x, y }] of pos) {
  const subs = [...(subfolders.get(name) ?? [])].sort().join(" · ");
  out.push(`<rect x="${x}" y="${y}" width="${W}" height="${H}" rx="8" fill="#f1f5f9" stroke="#334155"/>`);
  out.push(`<text x="${x + W / 2}" y="${y + 22}" text-anchor="middle" font-weight="600" font-size="14">${esc(name)}</text>`);
  if (subs)
    out.push(
      `<text x="${x + W / 2}" y="${y + 42}" text-anchor="middle" fill="#475569" font-size="${subs.length > 40 ? 9 : 10}">${esc(subs)}</text>`,
    );
}
out.push(`</svg>`);
process.stdout.write(out.join("\n") + "\n");
