import { describe, expect, it } from "vitest";
import {
  ancestorFolderIds,
  assertNoFolderCycle,
  buildFolderTree,
  descendantFolderIds,
  folderContentCounts,
  folderDepth,
  isAtMaxFolderDepth,
  type TreeFolder,
} from "./folderTree";

/** Folders from "id<parent" strings: "b<a" is b inside a; "a" is top-level. */
const folders = (...specs: string[]): TreeFolder[] =>
  specs.map((s) => {
    const [id, parent] = s.split("<");
    return { id: id!, name: id!.toUpperCase(), parentId: parent ?? null };
  });

// a ─ b ─ c ─ d ─ e   and   x ─ y
const chain = folders("a", "b<a", "c<b", "d<c", "e<d", "x", "y<x");

describe("folder tree functions", () => {
  it.each([
    ["a", ["b", "c", "d", "e"]],
    ["c", ["d", "e"]],
    ["e", []],
    ["x", ["y"]],
  ])("descendants of %s", (id, expected) => {
    expect(descendantFolderIds(chain, id)).toEqual(expected);
  });

  it.each([
    ["e", ["a", "b", "c", "d"], 4],
    ["a", [], 0],
    ["y", ["x"], 1],
  ])("ancestors and depth of %s", (id, ancestors, depth) => {
    expect(ancestorFolderIds(chain, id)).toEqual(ancestors);
    expect(folderDepth(chain, id)).toBe(depth);
  });

  it("stops at a parent that is not live, keeping its id", () => {
    expect(ancestorFolderIds(folders("b<gone", "c<b"), "c")).toEqual(["gone", "b"]);
  });

  it("a cycle in stored data neither loops nor repeats", () => {
    const cyclic = folders("p<q", "q<p", "r<p");
    expect(descendantFolderIds(cyclic, "p").sort()).toEqual(["q", "r"]);
    expect(ancestorFolderIds(cyclic, "r")).toEqual(["q", "p"]);
    // Nothing is reachable from the top, so nothing is drawn.
    expect(buildFolderTree(cyclic)).toEqual([]);
  });

  it.each([
    [null, false],
    ["d", false], // d has three ancestors: a new child would have four
    ["e", true], // e has four ancestors: a new child would have five
  ])("isAtMaxFolderDepth(%s) = %s", (parent, expected) => {
    expect(isAtMaxFolderDepth(chain, parent)).toBe(expected);
  });

  it.each([
    ["a", null, null],
    ["a", "a", "Cannot move a folder into itself"],
    ["a", "d", "Cannot move a folder into its own descendant"],
    ["d", "a", null],
    ["a", "y", null],
  ])("moving %s into %s", (id, parent, refusal) => {
    expect(assertNoFolderCycle(chain, id, parent)).toBe(refusal);
  });

  it("builds nested nodes in list order, orphans at the top", () => {
    const list = folders("b<a", "a", "z<missing", "c<a");
    const tree = buildFolderTree(list);
    expect(tree.map((n) => n.folder.id)).toEqual(["a", "z"]);
    expect(tree[0]!.children.map((n) => [n.folder.id, n.depth])).toEqual([
      ["b", 1],
      ["c", 1],
    ]);
  });

  it("counts projects of the whole subtree and the subfolders", () => {
    const projects = [
      { id: "p1", folderId: "a" },
      { id: "p2", folderId: "d" },
      { id: "p3", folderId: "x" },
      { id: "p4", folderId: null },
      { id: "p5" },
    ];
    expect(folderContentCounts(chain, projects, "b")).toEqual({ projectCount: 1, subfolderCount: 3 });
    expect(folderContentCounts(chain, projects, "a")).toEqual({ projectCount: 2, subfolderCount: 4 });
    expect(folderContentCounts(chain, projects, "e")).toEqual({ projectCount: 0, subfolderCount: 0 });
  });
});
