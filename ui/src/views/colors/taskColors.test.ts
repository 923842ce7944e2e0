import { describe, expect, it } from "vitest";
import { emptyMirrorState, type MirrorState } from "../../store";
import { priorityColorIn, projectStatusPropertiesIn, statusColorIn, statusStyle } from "./taskColors";

const state = (colors: unknown, statusColors: unknown): MirrorState => ({
  ...emptyMirrorState(),
  colors,
  projects: [{ id: "p", name: "P", tasks: [], createdAt: 0, statusColors }],
});

describe("effective colours", () => {
  it.each([
    ["built-in", state(null, null), undefined, "#3b82f6"],
    ["the user's", state({ status: { in_progress: "#111111" } }, null), "p", "#111111"],
    ["the project's over the user's", state({ status: { in_progress: "#111111" } }, { in_progress: "#222222" }), "p", "#222222"],
    ["the project's only where a project is given", state({ status: { in_progress: "#111111" } }, { in_progress: "#222222" }), undefined, "#111111"],
    ["a null user colour falls back", state({ status: { in_progress: null } }, null), "p", "#3b82f6"],
  ])("in-progress: %s", (_name, s, projectId, expected) => {
    expect(statusColorIn(s, "in_progress", projectId)).toBe(expected);
  });

  it("priorities have no project overrides", () => {
    expect(priorityColorIn(state({ priority: { high: "#333333" } }, null), "high")).toBe("#333333");
    expect(priorityColorIn(state(null, null), "low")).toBe("#22c55e");
  });

  it("a project's overrides become custom properties with a 0.13 alpha background", () => {
    expect(projectStatusPropertiesIn(state(null, { done: "#16a34a", in_progress: "rgb(0,0,0)" }), "p")).toEqual({
      "--status-in-progress": "rgb(0,0,0)",
      "--status-in-progress-bg": "rgb(0,0,0)",
      "--status-done": "#16a34a",
      "--status-done-bg": "#16a34a21",
    });
    expect(projectStatusPropertiesIn(state(null, null), "p")).toEqual({});
  });

  it("styles fall back to the built-in colour with a 20 alpha background", () => {
    expect(statusStyle("not_started")).toEqual({
      color: "var(--status-not-started, #64748b)",
      background: "var(--status-not-started-bg, #64748b20)",
    });
  });
});
