import { describe, expect, it } from "vitest";
import { hexWithAlpha } from "./hexWithAlpha";
import { themeClassFor } from "./themeClass";
import { userColorProperties } from "./userColors";

describe("hexWithAlpha", () => {
  it.each([
    ["#16a34a", 0.13, "#16a34a21"],
    ["#16a34a", 0.62, "#16a34a9e"],
    ["#ABCDEF", 1, "#ABCDEFff"],
    ["#000000", 2, "#000000ff"],
    ["#000000", -1, "#00000000"],
    ["#abc", 0.5, "#abc"],
    ["rgb(1, 2, 3)", 0.5, "rgb(1, 2, 3)"],
    ["#16a34a80", 0.5, "#16a34a80"],
  ])("%s at %s", (color, alpha, out) => {
    expect(hexWithAlpha(color, alpha)).toBe(out);
  });
});

describe("theme class", () => {
  it.each([
    ["dark", false, "dark"],
    ["light", true, "light"],
    ["system", true, "dark"],
    ["system", false, "light"],
    [undefined, true, "dark"],
  ])("%s with a dark preference %s", (setting, prefersDark, cls) => {
    expect(themeClassFor(setting, prefersDark)).toBe(cls);
  });
});

describe("user colours", () => {
  it("a done colour sets the badge and the highlight variants", () => {
    const props = userColorProperties({ status: { done: "#16a34a" } }, null);
    expect([
      props["--status-done"],
      props["--status-done-bg"],
      props["--task-mark-done"],
      props["--task-mark-done-hover"],
      props["--task-mark-done-border"],
    ]).toEqual(["#16a34a", "#16a34a21", "#16a34a38", "#16a34a66", "#16a34a9e"]);
    expect(props["--status-in-progress"]).toBeNull();
  });

  it("the project's own status colour takes the place of the global one", () => {
    const global = { status: { in_progress: "#111111" } };
    expect(userColorProperties(global, { in_progress: "#222222" })["--status-in-progress"]).toBe("#222222");
    expect(userColorProperties(global, null)["--status-in-progress"]).toBe("#111111");
  });

  it("priorities and overdue are set, or removed when reset", () => {
    const props = userColorProperties({ priority: { high: "#aa0000" }, overdue: null }, null);
    expect(props["--priority-high"]).toBe("#aa0000");
    expect(props["--priority-high-bg"]).toBe("#aa000021");
    expect(props["--priority-low"]).toBeNull();
    expect(props["--color-overdue"]).toBeNull();
  });
});
