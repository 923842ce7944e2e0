import { describe, expect, it } from "vitest";
import { Bridge } from "../bridge/bridge";
import type { InvokeReply, Transport } from "../bridge/types";
import { applyDelta, applyListDelta } from "./applyDelta";
import { StoreMirror } from "./storeMirror";
import { emptyMirrorState, type MirrorProject, type MirrorState, type MirrorTask, type StoreDelta } from "./types";

const task = (id: string, extra: Partial<MirrorTask> = {}): MirrorTask => ({
  id,
  text: id,
  status: "not_started",
  priority: "medium",
  dueDate: null,
  createdAt: 1,
  completedAt: null,
  ...extra,
});
const project = (id: string, tasks: MirrorTask[] = [], extra: Partial<MirrorProject> = {}): MirrorProject => ({
  id,
  name: id,
  tasks,
  createdAt: 1,
  ...extra,
});
const ids = (list: { id: string }[]) => list.map((x) => x.id);

describe("applyListDelta", () => {
  const list = [{ id: "a" }, { id: "b" }, { id: "c" }];
  it.each([
    ["remove", { remove: ["b"] }, ["a", "c"]],
    ["remove an unknown id", { remove: ["zz"] }, ["a", "b", "c"]],
    ["upsert new appends", { upsert: [{ id: "d" }] }, ["a", "b", "c", "d"]],
    ["upsert existing stays in place", { upsert: [{ id: "a" }] }, ["a", "b", "c"]],
    ["order", { order: ["c", "a", "b"] }, ["c", "a", "b"]],
    ["remove then upsert the same id re-adds at the end", { remove: ["a"], upsert: [{ id: "a" }] }, ["b", "c", "a"]],
    ["order naming too few keeps the rest at the end", { order: ["c"] }, ["c", "a", "b"]],
    ["order naming unknown ids ignores them", { order: ["x", "b", "a", "c"] }, ["b", "a", "c"]],
  ])("%s", (_what, delta, expected) => {
    expect(ids(applyListDelta(list, delta))).toEqual(expected);
  });

  it("returns the same array when nothing changed", () => {
    expect(applyListDelta(list, undefined)).toBe(list);
    expect(applyListDelta(list, {})).toBe(list);
  });
});

describe("applyDelta", () => {
  const base: MirrorState = {
    ...emptyMirrorState(),
    projects: [project("p1", [task("t1"), task("t2")]), project("p2")],
    hydrated: true,
    theme: "light",
  };

  it("a metadata-only upsert keeps the project's tasks", () => {
    const next = applyDelta(base, { projects: { upsert: [{ ...project("p1", []), tasks: undefined as never, updatedAt: 9 }] } });
    expect(next.projects[0]!.updatedAt).toBe(9);
    expect(ids(next.projects[0]!.tasks)).toEqual(["t1", "t2"]);
  });

  it("task deltas change only the named project and keep other identities", () => {
    const next = applyDelta(base, { tasks: { p1: { remove: ["t1"], upsert: [task("t3")] } } });
    expect(ids(next.projects[0]!.tasks)).toEqual(["t2", "t3"]);
    expect(next.projects[1]).toBe(base.projects[1]);
    expect(next.folders).toBe(base.folders);
  });

  it("trashing moves a project between lists with its tasks", () => {
    const delta: StoreDelta = {
      projects: { remove: ["p1"] },
      trashedProjects: { upsert: [{ ...base.projects[0]!, deletedAt: 5 }] },
    };
    const next = applyDelta(base, delta);
    expect(ids(next.projects)).toEqual(["p2"]);
    expect(next.trashedProjects[0]!.tasks).toHaveLength(2);
  });

  it("fields replace top-level values and a snapshot replaces everything", () => {
    expect(applyDelta(base, { fields: { theme: "dark", remoteSyncTick: 3 } })).toMatchObject({ theme: "dark", remoteSyncTick: 3 });
    const snapshot = { ...emptyMirrorState(), projects: [project("only")] };
    expect(ids(applyDelta(base, { snapshot }).projects)).toEqual(["only"]);
  });
});

/** A transport that answers from a table and lets the test push events. */
function memoryTransport(answers: Record<string, unknown>) {
  let deliver: ((name: string, payload: unknown) => void) | null = null;
  const calls: Array<{ name: string; args: Record<string, unknown> }> = [];
  const transport: Transport = {
    kind: "browser",
    async invoke(name, args): Promise<InvokeReply> {
      calls.push({ name, args });
      return { ok: true, result: answers[name] ?? null };
    },
    connect(d) {
      deliver = d;
      return () => (deliver = null);
    },
  };
  return { transport, calls, emit: (name: string, payload: unknown) => deliver?.(name, payload) };
}

describe("StoreMirror", () => {
  it("applies editor task actions at once and keeps them after the core confirms", async () => {
    const snapshot: MirrorState = { ...emptyMirrorState(), projects: [project("p1")], hydrated: true };
    const { transport, calls, emit } = memoryTransport({ getSnapshot: snapshot });
    const mirror = new StoreMirror(new Bridge(transport));
    await mirror.start();

    const seen: string[][] = [];
    mirror.subscribe((state, previous) => {
      expect(state).not.toBe(previous);
      seen.push(ids(state.projects[0]!.tasks));
    });
    const pending = mirror.addTask("p1", "t9", "Write the plan", "m9");
    expect(ids(mirror.state.projects[0]!.tasks)).toEqual(["t9"]);  // synchronously
    await pending;
    expect(calls.at(-1)).toEqual({ name: "addTask", args: { projectId: "p1", taskId: "t9", text: "Write the plan", markId: "m9" } });

    emit("store:changed", { tasks: { p1: { upsert: [task("t9", { text: "Write the plan" })] } } });
    expect(ids(mirror.state.projects[0]!.tasks)).toEqual(["t9"]);

    mirror.updateTaskDetails("p1", "t9", { status: "done" });
    expect(mirror.state.projects[0]!.tasks[0]!.completedAt).not.toBeNull();
    mirror.deleteTask("p1", "t9");
    expect(mirror.state.projects[0]!.tasks).toEqual([]);
    expect(seen.length).toBeGreaterThanOrEqual(4);
  });

  it("a delta that arrives while the snapshot loads is not lost", async () => {
    let release: (v: InvokeReply) => void = () => {};
    let deliver: ((name: string, payload: unknown) => void) | null = null;
    const transport: Transport = {
      kind: "browser",
      invoke: () => new Promise<InvokeReply>((r) => (release = r)),
      connect(d) {
        deliver = d;
        return () => {};
      },
    };
    const mirror = new StoreMirror(new Bridge(transport));
    const started = mirror.start();
    deliver!("store:changed", { projects: { upsert: [project("new")] } });
    release({ ok: true, result: { ...emptyMirrorState(), projects: [project("old")] } });
    await started;
    expect(ids(mirror.state.projects)).toEqual(["old", "new"]);
  });
});
