import { describe, expect, it } from "vitest";
import { recentProjectHits } from "./recentProjects";
import { emphasise } from "./searchTypes";

describe("emphasis of label ranges", () => {
  it.each([
    ["Project plan", [[8, 12]], [["Project ", false], ["plan", true]]],
    // One range per letter of a subsequence match; neighbours read as one.
    ["Project", [[0, 1], [1, 2], [3, 4]], [["Pr", true], ["o", false], ["j", true], ["ect", false]]],
    ["…middle of a long text…", [[1, 7]], [["…", false], ["middle", true], [" of a long text…", false]]],
    ["short", [[3, 99]], [["sho", false], ["rt", true]]],
    ["none", [], [["none", false]]],
  ] as const)("%s", (label, ranges, parts) => {
    expect(emphasise(label, ranges as unknown as [number, number][]).map((p) => [p.text, p.strong])).toEqual(parts);
  });
});

describe("recent projects", () => {
  it("lists the seven changed last, newest first", () => {
    const projects = Array.from({ length: 9 }, (_, i) => ({ id: `p${i}`, name: `P${i}`, tasks: [], createdAt: 0, updatedAt: i * 10 }));
    expect(recentProjectHits(projects).map((h) => h.projectId)).toEqual(["p8", "p7", "p6", "p5", "p4", "p3", "p2"]);
  });
});
