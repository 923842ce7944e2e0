import { describe, expect, it } from "vitest";
import type { MirrorTask } from "../../store";
import { deleteQuote, documentOrderIds, reorderIds, shownTasks, type PanelFilters } from "./shownTasks";

const task = (id: string, fields: Partial<MirrorTask> = {}): MirrorTask => ({
  id,
  text: id,
  status: "not_started",
  priority: "medium",
  dueDate: null,
  createdAt: 0,
  completedAt: null,
  ...fields,
});

const tasks = [
  task("a", { status: "done", priority: "low", dueDate: 300 }),
  task("b", { status: "in_progress", priority: "high" }),
  task("c", { priority: undefined as never, dueDate: 100 }),
  task("d", { status: "done", priority: "high", dueDate: 100 }),
  task("e", { priority: "medium", dueDate: 200 }),
];
const ids = (list: MirrorTask[]) => list.map((t) => t.id);
const filters = (f: Partial<PanelFilters>): PanelFilters => ({ statuses: [], priorities: [], sort: "default", ...f });

describe("shownTasks", () => {
  it.each([
    ["default keeps the stored order", filters({}), ["a", "b", "c", "d", "e"]],
    ["status filter", filters({ statuses: ["done"] }), ["a", "d"]],
    ["a priority filter drops tasks without a priority", filters({ priorities: ["high", "medium", "low"] }), ["a", "b", "d", "e"]],
    ["due date: earliest first, ties stored order, undated last", filters({ sort: "dueDate" }), ["c", "d", "e", "a", "b"]],
    ["priority: high, medium, low, then none", filters({ sort: "priority" }), ["b", "d", "e", "a", "c"]],
    ["status order", filters({ sort: "status" }), ["c", "e", "b", "a", "d"]],
    ["filter and sort together", filters({ statuses: ["done"], sort: "dueDate" }), ["d", "a"]],
  ] as const)("%s", (_name, f, expected) => {
    expect(ids(shownTasks(tasks, f))).toEqual(expected);
  });
});

describe("orders", () => {
  it("puts tasks into document order with unhighlighted ones last in their order", () => {
    expect(documentOrderIds(["e", "x", "b", "e", "a"], tasks)).toEqual(["e", "b", "a", "c", "d"]);
  });

  it("moves a dragged task to the target's place in the full list", () => {
    const all = ["a", "b", "c", "d", "e"];
    // Dragged down: lands after the target's old neighbours; dragged up: before.
    expect(reorderIds(all, "a", "d")).toEqual(["b", "c", "d", "a", "e"]);
    expect(reorderIds(all, "e", "b")).toEqual(["a", "e", "b", "c", "d"]);
    expect(reorderIds(all, "a", "zz")).toEqual(all);
  });
});

describe("deleteQuote", () => {
  it.each([
    ["  Ship it  ", "Ship it"],
    ["   ", null],
    ["x".repeat(80), "x".repeat(80)],
    ["x".repeat(81), `${"x".repeat(80)}…`],
  ])("%j", (text, expected) => {
    expect(deleteQuote(text)).toBe(expected);
  });
});
