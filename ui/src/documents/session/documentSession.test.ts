import type { Editor, JSONContent } from "@tiptap/core";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { doc, h1, openProject, p, project, record, resetStash, spansOf, task } from "../testing/editorFixture";
import { SAVE_DELAY_MS, TITLE_DELAY_MS } from "./documentSession";

let editors: Editor[] = [];
beforeEach(() => resetStash());
afterEach(() => {
  vi.useRealTimers();
  for (const e of editors) e.destroy();
  editors = [];
});

type Stored = Record<string, JSONContent>;
/** While `wait` is set, content requests are answered only once it resolves; the next `failures` of them fail. */
const gate: { wait: Promise<void> | null; failures: number } = { wait: null, failures: 0 };
beforeEach(() => {
  gate.wait = null;
  gate.failures = 0;
});

/** A project open in a session whose core keeps documents in `stored` and answers content requests from it. */
async function open(content: JSONContent, stored: Stored = {}, projects = [project("p1"), project("p2")]) {
  const o = await openProject(projects, "p1", content, {
    getProjectContent: async ({ id }) => {
      if (gate.wait) await gate.wait;
      if (gate.failures > 0) {
        gate.failures--;
        throw new Error("connection reset");
      }
      return { content: stored[id as string] ?? null };
    },
  });
  editors.push(o.editor);
  vi.useFakeTimers();
  const callsOf = (name: string) => o.core.calls.filter((c) => c.name === name).map((c) => c.args);
  return { ...o, callsOf };
}

/** One keystroke: text typed at the caret, the way the view dispatches it. */
const type = (editor: Editor, text: string) => editor.view.dispatch(editor.state.tr.insertText(text));
/** Lets the chain of replies from the core land (they are promises, not timers). */
const settle = async () => {
  for (let i = 0; i < 20; i++) await Promise.resolve();
};
const texts = (json: unknown) => ((json as JSONContent).content ?? []).map((b) => (b.content ?? []).map((c) => c.text ?? "").join(""));

describe("saving", () => {
  it("a burst of keystrokes is saved once, 200 ms after the last, with the final text", async () => {
    const o = await open(doc(p("ab<a>")));
    for (const ch of "cdef") {
      type(o.editor, ch);
      await vi.advanceTimersByTimeAsync(50);
    }
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS - 51);
    expect(o.callsOf("updateProjectContent")).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    const saves = o.callsOf("updateProjectContent");
    expect(saves.map((s) => [s.id, texts(s.document)])).toEqual([["p1", ["abcdef"]]]);
  });

  it("switching projects writes the pending edit to the project it was made in, and nothing to the new one", async () => {
    const o = await open(doc(p("one<a>")), { p2: doc(p("two")) });
    type(o.editor, "!");
    await o.session.show("p2");
    await vi.advanceTimersByTimeAsync(1000);
    expect(o.editor.getText()).toBe("two");
    expect(o.callsOf("updateProjectContent").map((s) => [s.id, texts(s.document)])).toEqual([["p1", ["one!"]]]);
  });

  it("a flush (the page hidden or its window closing) sends the save, the rename and the task text at once", async () => {
    const o = await open(doc(h1("Plan<a>"), p(task("Ship", "t1"))), {}, [project("p1", [record("t1", { text: "Ship" })])]);
    type(o.editor, " B");
    // Inside the task: "Sh|ip".
    o.editor.commands.insertContentAt(11, "X");
    o.session.flush();
    await settle();
    expect(o.callsOf("updateProjectContent").map((s) => texts(s.document))).toEqual([["Plan B", "ShXip"]]);
    expect(o.callsOf("renameProject")).toEqual([{ id: "p1", name: "Plan B" }]);
    expect(JSON.stringify(o.callsOf("updateTaskDetails"))).toContain('"text":"ShXip"');
    // Nothing is left to go out later.
    await vi.advanceTimersByTimeAsync(1000);
    expect(o.core.calls.filter((c) => ["updateProjectContent", "renameProject", "updateTaskDetails"].includes(c.name))).toHaveLength(3);
  });

  it("loading a document is not an edit and saves nothing", async () => {
    const o = await open(doc(p("one")), { p2: doc(p("two")) });
    await o.session.show("p2");
    await vi.advanceTimersByTimeAsync(1000);
    expect(o.callsOf("updateProjectContent")).toEqual([]);
  });
});

describe("title rule", () => {
  it("renames once, 300 ms after the last edit of the level-1 heading", async () => {
    const o = await open(doc(h1("Plan<a>"), p()));
    type(o.editor, " B");
    await vi.advanceTimersByTimeAsync(200);
    type(o.editor, "!");
    await vi.advanceTimersByTimeAsync(TITLE_DELAY_MS - 1);
    expect(o.callsOf("renameProject")).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(o.callsOf("renameProject")).toEqual([{ id: "p1", name: "Plan B!" }]);
  });

  it.each([
    ["a heading that equals the known name", "p1", "", 0],
    ["a blank heading never clears the name", "x", "<clear>", 0],
    ["a new heading text", "p1", " v2", 1],
  ])("%s", async (_name, heading, typed, renames) => {
    const o = await open(doc(h1(`${heading}<a>`), p("body")));
    if (typed === "<clear>") o.editor.commands.deleteRange({ from: 1, to: 1 + heading.length });
    else if (typed) type(o.editor, typed);
    else type(o.editor, "");
    // An edit elsewhere also checks the title.
    o.editor.commands.insertContentAt(o.editor.state.doc.content.size - 1, "z");
    await vi.advanceTimersByTimeAsync(1000);
    expect(o.callsOf("renameProject")).toHaveLength(renames);
  });

  it("a project renamed elsewhere is renamed back to its heading on the next edit", async () => {
    const o = await open(doc(h1("Roadmap"), p("x<a>")), {}, [{ ...project("p1"), name: "Roadmap" }]);
    o.core.emit("store:changed", { projects: { upsert: [{ ...project("p1"), name: "Other" }] } });
    type(o.editor, "y");
    await vi.advanceTimersByTimeAsync(TITLE_DELAY_MS);
    expect(o.callsOf("renameProject")).toEqual([{ id: "p1", name: "Roadmap" }]);
  });

  it("a rename or text sync due after the user switched projects touches neither project", async () => {
    const o = await open(doc(h1("Old<a>"), p(task("Ship", "t1"))), { p2: doc(h1("p2"), p(task("Other", "t2"))) }, [
      project("p1", [record("t1", { text: "Ship" })]),
      project("p2", [record("t2", { text: "Other" })]),
    ]);
    type(o.editor, " name");
    o.editor.commands.insertContentAt(o.editor.state.doc.content.size - 1, " it");
    await vi.advanceTimersByTimeAsync(100);
    await o.session.show("p2");
    await vi.advanceTimersByTimeAsync(1000);
    expect(o.callsOf("renameProject")).toEqual([]);
    expect(o.callsOf("updateTaskDetails")).toEqual([]);
  });
});

describe("reloading on remoteSyncTick", () => {
  const tick = (o: Awaited<ReturnType<typeof open>>, n: number) => o.core.emit("store:changed", { fields: { remoteSyncTick: n } });

  it("replaces the document, keeps the scroll position and leaves nothing to undo", async () => {
    const stored: Stored = {};
    const o = await open(doc(p("first"), p("second<a>")), stored);
    o.scroller.scrollTop = 340;
    // As a browser does when the content under it is swapped.
    o.editor.on("transaction", () => (o.scroller.scrollTop = 0));
    stored.p1 = doc(p("first"), p("second"), p("from the assistant"));
    tick(o, 1);
    await settle();
    expect(texts(o.editor.getJSON())).toEqual(["first", "second", "from the assistant"]);
    expect(o.scroller.scrollTop).toBe(340);
    expect(o.editor.can().undo()).toBe(false);
    await vi.advanceTimersByTimeAsync(1000);
    expect(o.callsOf("updateProjectContent")).toEqual([]);
  });

  it("an unsaved local edit survives the reload, is merged with the change and saved", async () => {
    const stored: Stored = {};
    const o = await open(doc(p("alpha<a>"), p("beta")), stored);
    type(o.editor, "!");
    stored.p1 = doc(p("alpha"), p("beta"), p("appended"));
    tick(o, 1);
    await settle();
    expect(texts(o.editor.getJSON())).toEqual(["alpha!", "beta", "appended"]);
    // The caret stays after the typed text.
    expect(o.editor.state.selection.from).toBe(7);
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    expect(o.callsOf("updateProjectContent").map((s) => texts(s.document))).toEqual([["alpha!", "beta", "appended"]]);
  });

  it.each([
    ["both inserted at one place: both are kept", "alpha<a>", "!", "alphabet", "alphabet!"],
    ["both changed the same letters: the edit on screen is kept", "al<a>pha<b>", "X", "alpine", "alX"],
  ])("%s", async (_name, initial, typed, remote, expected) => {
    const stored: Stored = {};
    const o = await open(doc(p(initial)), stored);
    type(o.editor, typed);
    stored.p1 = doc(p(remote));
    tick(o, 1);
    await settle();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    expect(texts(o.editor.getJSON())).toEqual([expected]);
    expect(o.callsOf("updateProjectContent").map((s) => texts(s.document))).toEqual([[expected]]);
  });

  it("a change above the edit shifts it and the caret with it", async () => {
    const stored: Stored = {};
    const o = await open(doc(p("a"), p("b<a>")), stored);
    type(o.editor, "!");
    stored.p1 = doc(h1("New heading"), p("a"), p("b"));
    tick(o, 1);
    await settle();
    expect(texts(o.editor.getJSON())).toEqual(["New heading", "a", "b!"]);
    type(o.editor, "?");
    expect(texts(o.editor.getJSON())).toEqual(["New heading", "a", "b!?"]);
  });

  it("no save goes out while the new document is on its way", async () => {
    const stored: Stored = { p1: doc(p("x"), p("remote")) };
    const o = await open(doc(p("x<a>")), stored);
    let deliver!: () => void;
    gate.wait = new Promise<void>((r) => (deliver = r));
    tick(o, 1);
    // Typed while the fetch is slow: its debounced save comes due in between.
    type(o.editor, "y");
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS * 3);
    expect(o.callsOf("updateProjectContent")).toEqual([]);
    deliver();
    await settle();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    expect(texts(o.editor.getJSON())).toEqual(["xy", "remote"]);
    expect(o.callsOf("updateProjectContent").map((s) => texts(s.document))).toEqual([["xy", "remote"]]);
  });

  it("a change of another project's content does not reload the shown one", async () => {
    const stored: Stored = { p1: doc(p("should not appear")) };
    const o = await open(doc(p("mine")), stored);
    o.core.emit("store:changed", { fields: { theme: "dark" } });
    await settle();
    expect(o.editor.getText()).toBe("mine");
  });
});

describe("a fetch of the document that fails", () => {
  const tick = (o: Awaited<ReturnType<typeof open>>, n: number) => o.core.emit("store:changed", { fields: { remoteSyncTick: n } });
  const quiet = () => vi.spyOn(console, "error").mockImplementation(() => {});
  afterEach(() => vi.restoreAllMocks());

  it("opening a project: read-only with the failure shown, nothing saved; the retry opens it", async () => {
    quiet();
    const o = await open(doc(p("one")), { p2: doc(p("two")) });
    gate.failures = 1;
    await o.session.show("p2");
    expect(o.session.loadFailure).toEqual({ projectId: "p2", remote: false });
    expect(o.editor.isEditable).toBe(false);
    o.session.retry();
    await settle();
    expect(o.session.loadFailure).toBeNull();
    expect(o.editor.isEditable).toBe(true);
    expect(o.editor.getText()).toBe("two");
    await vi.advanceTimersByTimeAsync(1000);
    expect(o.callsOf("updateProjectContent")).toEqual([]);
  });

  it("reloading after a change from outside: the unsaved edit stays on screen and is merged and saved once a retry succeeds", async () => {
    quiet();
    const stored: Stored = {};
    const o = await open(doc(p("alpha<a>"), p("beta")), stored);
    const seen: unknown[] = [];
    o.session.onLoadFailure(() => seen.push(o.session.loadFailure));
    type(o.editor, "!");
    stored.p1 = doc(p("alpha"), p("beta"), p("appended"));
    gate.failures = 2;
    tick(o, 1);
    await settle();
    expect(seen).toEqual([{ projectId: "p1", remote: true }]);
    expect(texts(o.editor.getJSON())).toEqual(["alpha!", "beta"]);
    expect(o.editor.isEditable).toBe(false);
    await vi.advanceTimersByTimeAsync(1000);
    expect(o.callsOf("updateProjectContent")).toEqual([]);

    // A retry that fails again changes nothing.
    o.session.retry();
    await settle();
    expect(o.session.loadFailure).toEqual({ projectId: "p1", remote: true });
    expect(texts(o.editor.getJSON())).toEqual(["alpha!", "beta"]);

    o.session.retry();
    await settle();
    expect(o.session.loadFailure).toBeNull();
    expect(o.editor.isEditable).toBe(true);
    expect(texts(o.editor.getJSON())).toEqual(["alpha!", "beta", "appended"]);
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    expect(o.callsOf("updateProjectContent").map((s) => texts(s.document))).toEqual([["alpha!", "beta", "appended"]]);
  });

  it.each([
    ["the page is flushed (hidden or closing)", (o: Awaited<ReturnType<typeof open>>) => o.session.flush()],
    ["the page shows another project", (o: Awaited<ReturnType<typeof open>>) => void o.session.show("p2")],
    ["the editor goes away", (o: Awaited<ReturnType<typeof open>>) => o.session.destroy()],
  ])("after a failed reload the edit is written as it is when %s", async (_when, leave) => {
    quiet();
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const stored: Stored = { p2: doc(p("two")) };
    const o = await open(doc(p("alpha<a>")), stored);
    type(o.editor, "!");
    gate.failures = 1;
    tick(o, 1);
    await settle();
    expect(o.session.loadFailure).not.toBeNull();
    leave(o);
    await settle();
    expect(o.callsOf("updateProjectContent").map((s) => [s.id, texts(s.document)])).toEqual([["p1", ["alpha!"]]]);
  });
});

describe("tasks that arrive after the lists", () => {
  it("a change of everything leaves highlights alone until the tasks are back, then reconciles against them", async () => {
    let hold: Promise<void> | null = null;
    let release = () => {};
    const o = await openProject([project("p1", [record("t1", { text: "Ship" })])], "p1", doc(p(task("Ship", "t1")), p("x<a>")), {
      getAllTasks: async () => {
        if (hold) await hold;
        return { tasks: { p1: [record("t1", { text: "Ship" })] }, next: null };
      },
    });
    editors.push(o.editor);
    hold = new Promise<void>((r) => (release = r));
    // Hydration or a pull: the lists come at once, the tasks later.
    o.core.emit("store:changed", { replacedAll: true });
    await new Promise((r) => setTimeout(r, 0));
    expect(o.tasksOf()).toEqual([]);
    type(o.editor, "y");
    await settle();
    await new Promise((r) => setTimeout(r, 0));
    expect(spansOf(o.editor)).toEqual([["t1", "Ship"]]);

    release();
    await settle();
    await new Promise((r) => setTimeout(r, 0));
    expect(spansOf(o.editor)).toEqual([["t1", "Ship"]]);
    expect(o.tasksOf().map((t) => t.id)).toEqual(["t1"]);
    expect(o.core.calls.filter((c) => ["deleteTask", "restoreTask", "addTask"].includes(c.name))).toEqual([]);
  });
});
