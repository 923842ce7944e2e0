import { describe, expect, it } from "vitest";
import { flattenTree, parentIndex } from "./treeItems";
import { treeKey } from "./treeKeys";

interface F {
  id: string;
  name: string;
  parentId: string | null;
  isOpen: boolean;
}
interface P {
  id: string;
  folderId: string | null;
  taskCount: number;
  doneCount: number;
}

/** "b<a" is folder b inside a; a trailing "-" marks it closed. */
const folder = (spec: string): F => {
  const closed = spec.endsWith("-");
  const [id, parent] = spec.replace(/-$/, "").split("<");
  return { id: id!, name: id!, parentId: parent ?? null, isOpen: !closed };
};
/** "p@a:3/4" is project p in folder a with 3 of 4 tasks done; "p" sits at the root with none. */
const project = (spec: string): P => {
  const m = /^(\w+)(?:@(\w+))?(?::(\d+)\/(\d+))?$/.exec(spec)!;
  return { id: m[1]!, folderId: m[2] ?? null, doneCount: Number(m[3] ?? 0), taskCount: Number(m[4] ?? 0) };
};
const counts = (p: P) => ({ done: p.doneCount, total: p.taskCount });
const shape = (items: ReturnType<typeof flattenTree<F, P>>) =>
  items.map((i) => `${"  ".repeat(i.depth)}${i.kind === "empty" ? "·" : i.id}`);

describe("flattenTree", () => {
  it.each([
    {
      what: "subfolders before a folder's own projects, root projects last",
      folders: ["a", "b<a", "c"],
      projects: ["r1", "p1@a", "p2@b", "p3@c", "r2"],
      rows: ["a", "  b", "    p2", "  p1", "c", "  p3", "r1", "r2"],
    },
    {
      what: "a closed folder hides everything below it",
      folders: ["a-", "b<a"],
      projects: ["p1@a", "p2@b"],
      rows: ["a"],
    },
    {
      what: "an open folder that holds nothing gets a drop space",
      folders: ["a", "b<a"],
      projects: [],
      rows: ["a", "  b", "    ·"],
    },
    {
      what: "a folder under a parent that is not live sits at the top; a project in it is drawn",
      folders: ["b<gone"],
      projects: ["p@b", "q@gone"],
      rows: ["b", "  p"],
    },
    {
      what: "a cycle of folders draws nothing and does not loop",
      folders: ["x<y", "y<x", "a"],
      projects: [],
      rows: ["a", "  ·"],
    },
  ])("$what", ({ folders, projects, rows }) => {
    expect(shape(flattenTree(folders.map(folder), projects.map(project), counts))).toEqual(rows);
  });

  it("a folder row counts its direct projects and their tasks from the projects' counts", () => {
    const items = flattenTree([folder("a"), folder("b<a")], ["p1@a:1/4", "p2@a:2/2", "p3@b:5/9"].map(project), counts);
    expect(items[0]).toMatchObject({ kind: "folder", directProjects: 2, done: 3, total: 6 });
    expect(items[1]).toMatchObject({ kind: "folder", directProjects: 1, done: 5, total: 9 });
  });
});

describe("tree keys", () => {
  // a (open) > [b (closed), p1], c (open, empty) > ·, r
  const rows = flattenTree(["a", "b<a-", "c"].map(folder), ["p1@a", "r"].map(project), counts);
  const at = (id: string) => rows.findIndex((r) => r.id === id);
  const focusOn = (id: string) => ({ focus: at(id) });

  it.each([
    ["ArrowDown", "a", focusOn("b")],
    ["ArrowDown", "c", focusOn("r")], // steps over the empty drop space
    ["ArrowDown", "r", focusOn("r")],
    ["ArrowUp", "r", focusOn("c")],
    ["ArrowUp", "a", focusOn("a")],
    ["Home", "r", focusOn("a")],
    ["End", "a", focusOn("r")],
    ["ArrowRight", "b", { toggle: "b" }], // opens a closed folder
    ["ArrowRight", "a", focusOn("b")], // steps into an open one
    ["ArrowRight", "c", focusOn("c")], // an open folder with nothing inside
    ["ArrowRight", "p1", null],
    ["ArrowLeft", "a", { toggle: "a" }], // closes an open folder
    ["ArrowLeft", "p1", focusOn("a")], // steps out to the parent
    ["ArrowLeft", "b", focusOn("a")],
    ["ArrowLeft", "r", focusOn("r")],
    ["Enter", "p1", null], // the row's own
  ])("%s on %s", (key, id, expected) => {
    expect(treeKey(rows, at(id), key)).toEqual(expected);
  });

  it("parentIndex finds the nearest shallower folder", () => {
    expect(parentIndex(rows, at("p1"))).toBe(at("a"));
    expect(parentIndex(rows, at("a"))).toBe(-1);
  });
});
