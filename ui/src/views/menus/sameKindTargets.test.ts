import { describe, expect, it } from "vitest";
import type { MirrorFolder, MirrorProject } from "../../store";
import { sameKindTargets } from "./sameKindTargets";

const project = (id: string, kind: MirrorProject["kind"], folderId: string | null = null): MirrorProject => ({
  id,
  name: id.toUpperCase(),
  kind,
  folderId,
  tasks: [],
  createdAt: 0,
});
const folders: MirrorFolder[] = [{ id: "f1", name: "Work", isOpen: true, parentId: null, createdAt: 0 }];
const projects = [
  project("text", "text"),
  project("legacy", undefined, "f1"),
  project("board", "canvas"),
  project("other-board", "canvas"),
  project("gone-folder", null, "missing"),
];

describe("sameKindTargets", () => {
  it.each([
    ["a text project offers text projects, an absent kind counting as text", "text", ["legacy", "gone-folder"]],
    ["a project without a kind offers text projects", "legacy", ["text", "gone-folder"]],
    ["a canvas offers only canvases", "board", ["other-board"]],
    ["an unknown source offers nothing", "nope", []],
  ])("%s", (_name, source, expected) => {
    expect(sameKindTargets(projects, folders, source).map((t) => t.id)).toEqual(expected);
  });

  it("names the folder, or none when it is gone", () => {
    const targets = sameKindTargets(projects, folders, "text");
    expect(targets.map((t) => t.folderName)).toEqual(["Work", null]);
  });
});
