import { describe, expect, it } from "vitest";
import type { TreeFolder, TreeProject } from "./folderTree";
import { resolveDrop, rootIntent, zoneForRow, type DropIntent } from "./resolveDrop";
import { intentAt, type RowBox } from "./treeDnd";

// Root: folders A (with A1 inside) and B; projects p1, p2 in A; p3, p4 at the root.
const folders: TreeFolder[] = [
  { id: "A", name: "A", parentId: null },
  { id: "A1", name: "A1", parentId: "A" },
  { id: "B", name: "B", parentId: null },
];
const projects: TreeProject[] = [
  { id: "p1", folderId: "A" },
  { id: "p2", folderId: "A" },
  { id: "p3", folderId: null },
  { id: "p4" },
];
const at = (zone: DropIntent["zone"], targetId: string, targetKind: DropIntent["targetKind"]): DropIntent => ({
  zone,
  targetId,
  targetKind,
});

describe("zoneForRow", () => {
  it.each([
    ["project", 0.49, "before"],
    ["project", 0.5, "after"],
    ["folder", 0.2, "before"],
    ["folder", 0.5, "into"],
    ["folder", 0.8, "after"],
    ["folder", -3, "before"],
    ["folder", Number.NaN, "before"],
  ] as const)("%s at %s → %s", (kind, r, zone) => {
    expect(zoneForRow(kind, r)).toBe(zone);
  });
});

describe("resolveDrop", () => {
  it.each([
    ["a project after another moves into that folder, right after it", "p3", at("after", "p1", "project"), { kind: "project", id: "p3", newParentId: "A", order: ["p1", "p3", "p2"] }],
    ["a project before another in its own group", "p2", at("before", "p1", "project"), { kind: "project", id: "p2", newParentId: "A", order: ["p2", "p1"] }],
    ["a project into a folder goes last", "p3", at("into", "B", "folder"), { kind: "project", id: "p3", newParentId: "B", order: ["p3"] }],
    ["a project on the upper quarter of a folder goes last among that folder's parent's projects", "p1", at("before", "A1", "folder"), { kind: "project", id: "p1", newParentId: "A", order: ["p2", "p1"] }],
    ["a folder into a folder is nested last", "B", at("into", "A", "folder"), { kind: "folder", id: "B", newParentId: "A", order: ["A1", "B"] }],
    ["a folder after a root project goes last among root folders", "A1", at("after", "p3", "project"), { kind: "folder", id: "A1", newParentId: null, order: ["A", "B", "A1"] }],
    ["a folder before a sibling", "B", at("before", "A", "folder"), { kind: "folder", id: "B", newParentId: null, order: ["B", "A"] }],
  ] as const)("%s", (_what, dragged, intent, result) => {
    expect(resolveDrop(folders, projects, dragged, intent)).toEqual(result);
  });

  it.each([
    ["no intent", "p1", null],
    ["onto itself", "A", at("into", "A", "folder")],
    ["into its own descendant", "A", at("into", "A1", "folder")],
    ["beside its own descendant", "A", at("after", "p1", "project")],
    ["a target that no longer exists", "p1", at("after", "gone", "project")],
  ] as const)("nothing for %s", (_what, dragged, intent) => {
    expect(resolveDrop(folders, projects, dragged, intent)).toBeNull();
  });
});

describe("drop intent", () => {
  it("over the root area: after the last item of the root level, without the dragged record", () => {
    expect(rootIntent(folders, projects, "p1")).toEqual(at("after", "p4", "project"));
    expect(rootIntent(folders, projects, "p4")).toEqual(at("after", "p3", "project"));
    expect(rootIntent([], [{ id: "only" }], "only")).toBeNull();
  });

  // Rows 30 px high: A at 0, A1 at 30, p1 at 60.
  const rows: RowBox[] = [
    { id: "A", kind: "folder", top: 0, height: 30 },
    { id: "A1", kind: "folder", top: 30, height: 30 },
    { id: "p1", kind: "project", top: 60, height: 30 },
  ];
  it.each([
    ["middle of a folder row", "p3", 45, at("into", "A1", "folder")],
    ["lower half of a project row", "p3", 80, at("after", "p1", "project")],
    ["below every row", "p3", 200, at("after", "p4", "project")],
    ["over the dragged row itself", "p1", 70, null],
    ["a folder over its descendant", "A", 45, null],
    ["a folder over a project inside it", "A", 70, null],
  ] as const)("%s", (_what, dragged, y, intent) => {
    expect(intentAt(rows, y, dragged, folders, projects)).toEqual(intent);
  });
});
