import { describe, expect, it, vi } from "vitest";
import { Bridge } from "../bridge/bridge";
import type { InvokeReply, Transport } from "../bridge/types";
import { applyDelta, applyListDelta } from "./applyDelta";
import { REPLY_WAIT_MS, StoreMirror, TASK_WINDOW } from "./storeMirror";
import { projectTaskCounts } from "./taskCounts";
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

  it("many upserts at once replace in place and append in order, like a few", () => {
    const upsert = ["c", ...Array.from({ length: 10 }, (_, i) => `n${i}`), "a"].map((id) => ({ id, v: 2 }));
    const out = applyListDelta(
      list.map((x) => ({ ...x, v: 1 })),
      { upsert },
    );
    expect(ids(out)).toEqual(["a", "b", "c", ...Array.from({ length: 10 }, (_, i) => `n${i}`)]);
    expect(out.map((x) => x.v)).toEqual([2, 1, 2, ...Array(10).fill(2)]);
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

  it("a project's counts come from the core, not from walking its tasks", () => {
    const counted = applyDelta(base, {
      projects: { upsert: [{ ...project("p1", []), tasks: undefined as never, taskCount: 7, doneCount: 3 }] },
    });
    expect(projectTaskCounts(counted.projects[0]!)).toEqual({ done: 3, total: 7 });
    // A record without counts (older core) is counted from its tasks.
    expect(projectTaskCounts(project("p", [task("a", { status: "done" }), task("b")]))).toEqual({ done: 1, total: 2 });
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

  it("fields replace top-level values", () => {
    expect(applyDelta(base, { fields: { theme: "dark", remoteSyncTick: 3 } })).toMatchObject({ theme: "dark", remoteSyncTick: 3 });
  });
});

type Answer = unknown | (() => InvokeReply | Promise<InvokeReply>);

/**
 * A transport that answers from a table (a function answers each call
 * itself) and lets the test push events and open or break the event stream.
 */
function memoryTransport(answers: Record<string, Answer>, { opensAtOnce = true } = {}) {
  let deliver: ((name: string, payload: unknown) => void) | null = null;
  let status: ((open: boolean) => void) | null = null;
  const calls: Array<{ name: string; args: Record<string, unknown> }> = [];
  // getAllTasks answers, unless the table does, with the tasks of the last snapshot handed out.
  let lastSnapshot: MirrorState | null = null;
  const allTasks = (): InvokeReply => {
    const out: Record<string, MirrorTask[]> = {};
    for (const p of [...(lastSnapshot?.projects ?? []), ...(lastSnapshot?.trashedProjects ?? [])]) out[p.id] = p.tasks;
    return { ok: true, result: { tasks: out, next: null } };
  };
  const transport: Transport = {
    kind: "browser",
    async invoke(name, args): Promise<InvokeReply> {
      calls.push({ name, args });
      const answer = answers[name] ?? (name === "getAllTasks" ? allTasks : undefined);
      const reply: InvokeReply = await (typeof answer === "function"
        ? (answer as () => InvokeReply)()
        : { ok: true as const, result: answer ?? null });
      if (name === "getSnapshot" && reply.ok) lastSnapshot = reply.result as MirrorState;
      return reply;
    },
    connect(d, s) {
      deliver = d;
      status = s;
      if (opensAtOnce) s(true);
      return () => (deliver = null);
    },
  };
  return {
    transport,
    calls,
    emit: (name: string, payload: unknown) => deliver?.(name, payload),
    stream: (open: boolean) => status?.(open),
  };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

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
    expect(ids(mirror.state.projects[0]!.tasks)).toEqual(["t9"]); // synchronously
    await pending;
    expect(calls.at(-1)).toEqual({ name: "addTask", args: { projectId: "p1", taskId: "t9", text: "Write the plan", markId: "m9" } });

    emit("store:changed", { tasks: { p1: { upsert: [task("t9", { text: "Write the plan" })] } } });
    expect(ids(mirror.state.projects[0]!.tasks)).toEqual(["t9"]);

    mirror.updateTaskDetails("p1", "t9", { status: "done" });
    expect(mirror.state.projects[0]!.tasks[0]!.completedAt).not.toBeNull();
    // The counts the rings draw move with the local change, before the core's delta.
    expect(projectTaskCounts(mirror.state.projects[0]!)).toEqual({ done: 1, total: 1 });
    mirror.deleteTask("p1", "t9");
    expect(mirror.state.projects[0]!.tasks).toEqual([]);
    expect(mirror.state.projects[0]).toMatchObject({ taskCount: 0, doneCount: 0 });
    expect(seen.length).toBeGreaterThanOrEqual(4);
  });

  it("a delta that arrives while the snapshot loads is not lost", async () => {
    let release: (v: InvokeReply) => void = () => {};
    const { transport, emit } = memoryTransport({ getSnapshot: () => new Promise<InvokeReply>((r) => (release = r)) });
    const mirror = new StoreMirror(new Bridge(transport));
    const started = mirror.start();
    await settle();
    emit("store:changed", { projects: { upsert: [project("new")] }, fields: { activeProjectId: "new" } });
    release({ ok: true, result: { ...emptyMirrorState(), projects: [project("old")], activeProjectId: "old" } });
    await started;
    expect(ids(mirror.state.projects)).toEqual(["old", "new"]);
    expect(mirror.state.activeProjectId).toBe("new");
  });
});

describe("StoreMirror: lists first, tasks after", () => {
  const withTasks = (): MirrorState => ({
    ...emptyMirrorState(),
    projects: [project("p1", [task("t1"), task("t2")]), project("p2")],
    trashedProjects: [project("old", [task("t3")])],
    hydrated: true,
  });

  it("draws the lists before the tasks arrive, holds deltas meanwhile and applies them after", async () => {
    let releaseTasks: (v: InvokeReply) => void = () => {};
    const full = withTasks();
    const { transport, calls, emit } = memoryTransport({
      getSnapshot: () => ({ ok: true, result: { ...full, projects: full.projects.map((p) => ({ ...p, tasks: undefined })) } }),
      getAllTasks: () => new Promise<InvokeReply>((r) => (releaseTasks = r)),
    });
    const mirror = new StoreMirror(new Bridge(transport));
    let loaded = false;
    void mirror.whenTasksLoaded().then(() => (loaded = true));
    const started = mirror.start();
    await settle();
    expect(calls.find((c) => c.name === "getSnapshot")?.args).toEqual({ tasks: false });
    expect(ids(mirror.state.projects)).toEqual(["p1", "p2"]);
    expect(mirror.state.projects[0]!.tasks).toEqual([]);
    expect(mirror.state.tasksLoaded).toBe(false);

    // A task added while the tasks travel must survive their arrival.
    emit("store:changed", { tasks: { p1: { upsert: [task("t9")] } } });
    releaseTasks({ ok: true, result: { tasks: { p1: [task("t1"), task("t2")], old: [task("t3")] }, next: null } });
    await started;
    await settle();
    expect(loaded).toBe(true);
    expect(mirror.state.tasksLoaded).toBe(true);
    expect(ids(mirror.state.projects[0]!.tasks)).toEqual(["t1", "t2", "t9"]);
    expect(mirror.state.projects[1]!.tasks).toEqual([]);
    expect(ids(mirror.state.trashedProjects[0]!.tasks)).toEqual(["t3"]);
  });

  it("reads the tasks window by window, each continuing where the last stopped", async () => {
    const windows: Record<string, { tasks: Record<string, MirrorTask[]>; next: string | null }> = {
      "": { tasks: { a: [task("t1")], b: [] }, next: "b" },
      b: { tasks: { c: [task("t2")] }, next: "c" },
      c: { tasks: {}, next: null },
    };
    const calls: Array<Record<string, unknown>> = [];
    const { transport } = memoryTransport({
      getSnapshot: { ...emptyMirrorState(), projects: [project("c"), project("a"), project("b")], hydrated: true },
    });
    const inner = transport.invoke.bind(transport);
    transport.invoke = async (name, args) => {
      if (name !== "getAllTasks") return inner(name, args);
      calls.push(args);
      return { ok: true, result: windows[(args.after as string | undefined) ?? ""] };
    };
    const mirror = new StoreMirror(new Bridge(transport));
    await mirror.start();
    expect(calls.map((c) => c.after)).toEqual([undefined, "b", "c"]);
    expect(calls.every((c) => c.limit === TASK_WINDOW)).toBe(true);
    expect(mirror.state.projects.map((p) => [p.id, ids(p.tasks)])).toEqual([
      ["c", ["t2"]],
      ["a", ["t1"]],
      ["b", []],
    ]);
  });

  it("a change of everything (hydration, a pull) loads lists and tasks again, the old state shown meanwhile", async () => {
    let release: (v: InvokeReply) => void = () => {};
    let calledBefore = 0;
    const { transport, calls, emit } = memoryTransport({
      getSnapshot: () =>
        calledBefore++ === 0
          ? { ok: true, result: { ...emptyMirrorState(), projects: [project("old")], hydrated: false } }
          : new Promise<InvokeReply>((r) => (release = r)),
      getAllTasks: () => ({ ok: true, result: { tasks: calledBefore > 1 ? { p1: [task("t1")] } : {}, next: null } }),
    });
    const mirror = new StoreMirror(new Bridge(transport));
    await mirror.start();
    emit("store:changed", { replacedAll: true, seq: 1 });
    await settle();
    expect(ids(mirror.state.projects)).toEqual(["old"]);
    // Held until the new state is in, then applied on top of it.
    emit("store:changed", { fields: { activeProjectId: "p1" }, seq: 2 });
    release({ ok: true, result: { ...emptyMirrorState(), projects: [project("p1")], hydrated: true }, seq: 1 });
    await mirror.whenTasksLoaded();
    await settle();
    expect(calls.filter((c) => c.name === "getSnapshot").map((c) => c.args)).toEqual([{ tasks: false }, { tasks: false }]);
    expect(ids(mirror.state.projects)).toEqual(["p1"]);
    expect(ids(mirror.state.projects[0]!.tasks)).toEqual(["t1"]);
    expect(mirror.state).toMatchObject({ activeProjectId: "p1", hydrated: true });
  });
});

describe("StoreMirror and its event stream", () => {
  const snapshotOf = (...projectIds: string[]): MirrorState => ({
    ...emptyMirrorState(),
    projects: projectIds.map((id) => project(id)),
    hydrated: true,
  });

  it("asks for the snapshot only once the stream is open, so a change right after it is not missed", async () => {
    const { transport, calls, emit, stream } = memoryTransport({ getSnapshot: snapshotOf("a") }, { opensAtOnce: false });
    const mirror = new StoreMirror(new Bridge(transport));
    const started = mirror.start();
    await settle();
    expect(calls).toEqual([]);
    stream(true);
    await started;
    emit("store:changed", { fields: { activeProjectId: "a" } });
    expect(mirror.state).toMatchObject({ hydrated: true, activeProjectId: "a" });
  });

  it("reloads the snapshot when the stream comes back, since changes made meanwhile never arrive", async () => {
    let current = snapshotOf("a");
    const { transport, calls, stream } = memoryTransport({ getSnapshot: () => ({ ok: true, result: current }) });
    const mirror = new StoreMirror(new Bridge(transport));
    await mirror.start();
    stream(false);
    current = { ...snapshotOf("a", "b"), activeProjectId: "b" };
    stream(true);
    await settle();
    expect(calls.filter((c) => c.name === "getSnapshot")).toHaveLength(2);
    expect(mirror.state).toMatchObject({ activeProjectId: "b" });
    expect(ids(mirror.state.projects)).toEqual(["a", "b"]);
  });

  it("a stream that cannot open lets the snapshot request report why, and the page recovers when it opens", async () => {
    let reachable = false;
    const { transport, stream } = memoryTransport(
      { getSnapshot: () => (reachable ? { ok: true, result: snapshotOf("a") } : { ok: false, error: "the app is not reachable" }) },
      { opensAtOnce: false },
    );
    const mirror = new StoreMirror(new Bridge(transport));
    const started = mirror.start();
    stream(false);
    await expect(started).rejects.toThrow("the app is not reachable");
    expect(mirror.state.hydrated).toBe(false);
    reachable = true;
    stream(true);
    await settle();
    expect(ids(mirror.state.projects)).toEqual(["a"]);
  });
});

describe("StoreMirror: a command's reply after its delta", () => {
  /** A core whose answers the test releases one by one, each with the seq the core would stamp. */
  function gatedCore() {
    const replies: Array<(reply: InvokeReply) => void> = [];
    const t = memoryTransport({
      getSnapshot: () => ({ ok: true, result: { ...emptyMirrorState(), hydrated: true }, seq: 0 }),
      addProject: () => new Promise<InvokeReply>((r) => replies.push(r)),
    });
    const bridge = new Bridge(t.transport);
    return { ...t, mirror: new StoreMirror(bridge), bridge, replies };
  }
  const added = (seq: number) => ({ projects: { upsert: [project("p9")] }, seq });

  it.each([
    ["the reply comes first: it waits for its delta", ["reply", "delta"]],
    ["the delta comes first: the reply resolves at once", ["delta", "reply"]],
  ])("%s", async (_name, order) => {
    const { mirror, bridge, emit, replies } = gatedCore();
    await mirror.start();
    let seen: string[] | null = null;
    const call = bridge.invoke("addProject", { name: "p9", kind: "text" }).then(() => (seen = ids(mirror.state.projects)));
    await settle();
    for (const step of order) {
      if (step === "reply") replies[0]!({ ok: true, result: "p9", seq: 1 });
      else emit("store:changed", added(1));
      await settle();
    }
    await call;
    expect(seen).toEqual(["p9"]);
  });

  it("a reply that crosses a reload resolves once the new snapshot and the deltas held under it are in", async () => {
    let release: (v: InvokeReply) => void = () => {};
    let snapshotCalls = 0;
    const { transport, emit, stream } = memoryTransport({
      getSnapshot: () => {
        snapshotCalls++;
        if (snapshotCalls === 1) return { ok: true, result: { ...emptyMirrorState(), hydrated: true }, seq: 0 };
        return new Promise<InvokeReply>((r) => (release = r));
      },
      addProject: () => ({ ok: true, result: "p9", seq: 3 }),
    });
    const bridge = new Bridge(transport);
    const mirror = new StoreMirror(bridge);
    await mirror.start();
    stream(false);
    stream(true);
    await settle();
    let resolved = false;
    const call = bridge.invoke("addProject", { name: "p9", kind: "text" }).then(() => (resolved = true));
    emit("store:changed", added(3));
    await settle();
    expect(resolved).toBe(false);
    release({ ok: true, result: { ...emptyMirrorState(), projects: [project("a")], hydrated: true }, seq: 2 });
    await call;
    expect(ids(mirror.state.projects)).toEqual(["a", "p9"]);
  });

  it("a reply whose delta never arrives (the stream broke) is let through after a while", async () => {
    vi.useFakeTimers();
    try {
      const { mirror, bridge, replies } = gatedCore();
      await mirror.start();
      let resolved = false;
      const call = bridge.invoke("addProject", { name: "p9", kind: "text" }).then(() => (resolved = true));
      replies[0]!({ ok: true, result: "p9", seq: 7 });
      await vi.advanceTimersByTimeAsync(REPLY_WAIT_MS - 1);
      expect(resolved).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      await call;
      expect(resolved).toBe(true);
    } finally {
      vi.useRealTimers();
    }
  });

  it("a failed command's error comes after its delta too; a reply without seq is not held", async () => {
    const { transport, emit } = memoryTransport({
      getSnapshot: { ...emptyMirrorState(), hydrated: true },
      deleteFolder: () => ({ ok: false, error: "no such folder", seq: 1 }),
      toggleFolder: () => ({ ok: true, result: null }),
    });
    const bridge = new Bridge(transport);
    const mirror = new StoreMirror(bridge);
    await mirror.start();
    await expect(bridge.invoke("toggleFolder", { id: "f" })).resolves.toBeNull();
    let failed = false;
    const call = bridge.invoke("deleteFolder", { id: "f", mode: "cascade" }).catch(() => (failed = true));
    await settle();
    expect(failed).toBe(false);
    emit("store:changed", { fields: { theme: "dark" }, seq: 1 });
    await call;
    expect(failed).toBe(true);
  });
});
