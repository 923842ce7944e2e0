import type { Editor } from "@tiptap/core";
import { TextSelection } from "@tiptap/pm/state";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import {
  copyHtml,
  cutHtml,
  doc,
  h1,
  nextTurn,
  openProject,
  p,
  pasteHtml,
  pressKey,
  project,
  record,
  resetStash,
  spansOf,
  task,
} from "../testing/editorFixture";
import { TaskStash } from "./taskStash";
import { pinRangeAsTask } from "./taskEdits";

let editors: Editor[] = [];
beforeEach(() => resetStash());
afterEach(() => {
  for (const e of editors) e.destroy();
  editors = [];
});

async function open(...args: Parameters<typeof openProject>) {
  const opened = await openProject(...args);
  editors.push(opened.editor);
  return opened;
}

const select = (editor: Editor, from: number, to: number) =>
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, from, to)));

describe("clipboard", () => {
  it("copying a task's text and pasting it elsewhere gives plain text; the project keeps one task", async () => {
    const o = await open([project("p1", [record("t1", { text: "Ship it" })])], "p1", doc(p("<a>", task("Ship it", "t1"), "<b>"), p("end")));
    const html = copyHtml(o.editor);
    o.editor.commands.setTextSelection(o.editor.state.doc.content.size - 1);
    pasteHtml(o.editor, html);
    await nextTurn();
    expect(o.editor.state.doc.textContent).toBe("Ship itendShip it");
    expect(spansOf(o.editor)).toEqual([["t1", "Ship it"]]);
    expect(o.tasksOf().map((t) => t.id)).toEqual(["t1"]);
  });

  it("cut and paste moves the same record under new ids", async () => {
    const kept = { text: "Ship it", status: "in_progress" as const, priority: "high" as const, dueDate: 1234, createdAt: 77 };
    const o = await open([project("p1", [record("t1", kept)])], "p1", doc(p("<a>", task("Ship it", "t1"), "<b>"), p("end")));
    const html = cutHtml(o.editor);
    await nextTurn();
    expect(o.tasksOf()).toEqual([]);
    expect(TaskStash.has("t1")).toBe(true);

    o.editor.commands.setTextSelection(o.editor.state.doc.content.size - 1);
    pasteHtml(o.editor, html);
    await nextTurn();
    const [moved] = o.tasksOf();
    expect(moved).toMatchObject({ status: "in_progress", priority: "high", dueDate: 1234, createdAt: 77, text: "Ship it" });
    expect(moved!.id).not.toBe("t1");
    expect(moved!.markId).not.toBe("m-t1");
    expect(spansOf(o.editor)).toEqual([[moved!.id, "Ship it"]]);
    expect(TaskStash.has("t1")).toBe(false);
  });

  it("a task cut in one project and pasted in another moves there with its record", async () => {
    const a = await open([project("p1", [record("t1", { text: "Move me", priority: "low" })]), project("p2")], "p1", doc(p("<a>", task("Move me", "t1"), "<b>")));
    const html = cutHtml(a.editor);
    await nextTurn();
    const b = await open([project("p1"), project("p2")], "p2", doc(p("x<a>")));
    pasteHtml(b.editor, html);
    await nextTurn();
    expect(b.tasksOf("p2")).toHaveLength(1);
    expect(b.tasksOf("p2")[0]).toMatchObject({ text: "Move me", priority: "low" });
  });

  it("a pasted highlight of an unknown task becomes plain text", async () => {
    const o = await open([project("p1")], "p1", doc(p("x<a>")));
    pasteHtml(o.editor, '<p><mark class="task-highlight" data-task-id="ghost" data-mark-id="g">boo</mark></p>');
    await nextTurn();
    expect(o.editor.state.doc.textContent).toContain("boo");
    expect(spansOf(o.editor)).toEqual([]);
    expect(o.tasksOf()).toEqual([]);
  });
});

describe("undo and deletion", () => {
  it("deleting a task's text and undoing brings back the same record under its old id", async () => {
    const o = await open([project("p1", [record("t1", { text: "Ship it", status: "done", completedAt: 5 })])], "p1", doc(p("a <a>", task("Ship it", "t1"), "<b> b")));
    o.editor.view.dispatch(o.editor.state.tr.deleteSelection());
    await nextTurn();
    expect(o.tasksOf()).toEqual([]);
    o.editor.commands.undo();
    await nextTurn();
    expect(o.tasksOf()).toHaveLength(1);
    expect(o.tasksOf()[0]).toMatchObject({ id: "t1", status: "done", text: "Ship it" });
    expect(spansOf(o.editor)).toEqual([["t1", "Ship it"]]);
  });

  it.each([
    ["erasing all the text deletes the task", "", []],
    ["a span of spaces keeps the task and its old text", "   ", ["Ship it"]],
  ])("%s", async (_name, replacement, texts) => {
    const o = await open([project("p1", [record("t1", { text: "Ship it" })])], "p1", doc(p("a ", task("Ship it", "t1"), " b")));
    const mark = o.editor.schema.marks.taskHighlight!.create({ taskId: "t1", markId: "m-t1" });
    const tr = o.editor.state.tr;
    if (replacement) tr.replaceWith(3, 10, o.editor.schema.text(replacement, [mark]));
    else tr.delete(3, 10);
    o.editor.view.dispatch(tr);
    await nextTurn();
    o.session["textSync"].flush();
    expect(o.tasksOf().map((t) => t.text)).toEqual(texts);
  });
});

describe("structure", () => {
  it("Enter in the middle of a task starts the new block after the task", async () => {
    const o = await open([project("p1", [record("t1", { text: "Ship it now" })])], "p1", doc(p("a ", task("Ship <a>it now", "t1"), " tail")));
    pressKey(o.editor, "Enter");
    await nextTurn();
    const blocks = o.editor.state.doc.content.content.map((b) => b.textContent);
    expect(blocks.slice(0, 2)).toEqual(["a Ship it now", " tail"]);
    expect(spansOf(o.editor)).toEqual([["t1", "Ship it now"]]);
    expect(o.editor.state.selection.$from.parentOffset).toBe(0);
  });

  it("a pasted task span that reaches into a second block stays only in its first block", async () => {
    const o = await open([project("p1", [record("t1", { text: "one two" })])], "p1", doc(p("<a>", task("one two", "t1"), "<b>"), p("end")));
    cutHtml(o.editor);
    await nextTurn();
    o.editor.commands.setTextSelection(o.editor.state.doc.content.size - 1);
    pasteHtml(o.editor, '<p>a <mark class="task-highlight" data-task-id="t1" data-mark-id="m-t1">one</mark></p><p><mark class="task-highlight" data-task-id="t1" data-mark-id="m-t1">two</mark> b</p>');
    await nextTurn();
    const spans = spansOf(o.editor);
    expect(spans.map(([, text]) => text)).toEqual(["one"]);
    const blocksWithTask = o.editor.state.doc.content.content.filter((block) => block.textContent.includes("one") || block.textContent.includes("two"));
    expect(blocksWithTask.map((block) => block.textContent)).toEqual(["enda one", "two b"]);
    o.session["textSync"].flush();
    expect(o.tasksOf().map((t) => t.text)).toEqual(["one"]);
  });

  it("joining two blocks keeps the task of the first block whole", async () => {
    const o = await open([project("p1", [record("t1", { text: "one" })])], "p1", doc(p("x ", task("one", "t1")), p("<a>two")));
    o.editor.commands.joinBackward();
    await nextTurn();
    expect(o.editor.state.doc.child(0).textContent).toBe("x onetwo");
    expect(spansOf(o.editor)).toEqual([["t1", "one"]]);
  });

  it("typing between two parts of one task joins the typed text to the task", async () => {
    const o = await open([project("p1", [record("t1", { text: "Shipnow" })])], "p1", doc(p(task("Ship", "t1"), "<a>", task("now", "t1"))));
    o.editor.commands.insertContent(" it ");
    await nextTurn();
    o.session["textSync"].flush();
    expect(spansOf(o.editor)).toEqual([["t1", "Ship it now"]]);
    expect(o.tasksOf()[0]!.text).toBe("Ship it now");
  });

  it("pinning over another task replaces it; the covered task is deleted and stashed", async () => {
    const o = await open([project("p1", [record("old", { text: "two" })])], "p1", doc(p("<a>one ", task("two", "old"), " three<b>")));
    const ref = pinRangeAsTask(o.editor.state, (tr) => o.editor.view.dispatch(tr), o.editor.state.selection, (taskId, markId, text) => {
      void o.mirror.addTask("p1", taskId, text, markId);
    });
    await nextTurn();
    expect(spansOf(o.editor)).toEqual([[ref!.taskId, "one two three"]]);
    expect(o.tasksOf().map((t) => [t.id, t.text])).toEqual([[ref!.taskId, "one two three"]]);
    expect(TaskStash.has("old")).toBe(true);
  });

  it("a blank selection pins nothing", async () => {
    const o = await open([project("p1")], "p1", doc(p("a<a>   <b>b")));
    const ref = pinRangeAsTask(o.editor.state, (tr) => o.editor.view.dispatch(tr), o.editor.state.selection, () => {});
    expect(ref).toBeNull();
  });
});

describe("opening a document", () => {
  it("a task stored across two blocks is kept in its first block", async () => {
    const o = await open([project("p1", [record("t1", { text: "one two" })])], "p1", doc(p("x ", task("one", "t1")), p(task("two", "t1"), " y")));
    expect(spansOf(o.editor)).toEqual([["t1", "one"]]);
  });

  it("strips highlights of tasks the project does not have and keeps their text", async () => {
    const o = await open([project("p1", [record("t1")])], "p1", doc(h1("Plan"), p(task("known", "t1"), " ", task("ghost", "gone"))));
    expect(spansOf(o.editor)).toEqual([["t1", "known"]]);
    expect(o.editor.state.doc.textContent).toBe("Planknown ghost");
  });

  it("a task without a highlight is stashed and deleted on open", async () => {
    const o = await open([project("p1", [record("t1"), record("t2")])], "p1", doc(p(task("one", "t1"))));
    expect(o.tasksOf().map((t) => t.id)).toEqual(["t1"]);
    expect(TaskStash.has("t2")).toBe(true);
  });

  it("a stored document the schema rejects opens with its text", async () => {
    const broken = { type: "doc", content: [{ type: "mystery", content: [{ type: "paragraph", content: [{ type: "text", text: "kept" }] }] }, { type: "paragraph", content: [{ type: "text", text: "also", marks: [{ type: "sparkle" }] }] }] };
    const o = await open([project("p1")], "p1", broken as never);
    expect(o.editor.state.doc.textContent).toBe("keptalso");
  });
});

it("loading is not an edit: nothing is saved and undo has nothing to undo", async () => {
  const o = await open([project("p1")], "p1", doc(p("stored")));
  expect(o.session.hasPendingSave).toBe(false);
  expect(o.editor.can().undo()).toBe(false);
  select(o.editor, 1, 1);
});
