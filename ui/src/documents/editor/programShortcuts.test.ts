import type { Editor } from "@tiptap/core";
import { afterEach, describe, expect, it } from "vitest";
import type { MirrorTask } from "../../store";
import { doc, makeEditor, p, pressKey, record, task } from "../testing/editorFixture";
import type { TaskKeyChange } from "./programShortcuts";

let editor: Editor | null = null;
afterEach(() => editor?.destroy());

function withTask(content: Parameters<typeof makeEditor>[0], stored: MirrorTask) {
  const changes: Array<{ taskId: string; patch: Partial<MirrorTask>; change: TaskKeyChange }> = [];
  ({ editor } = makeEditor(content, {
    shortcuts: {
      findTask: (id) => (id === stored.id ? stored : undefined),
      patchTask: (taskId, patch, change) => changes.push({ taskId, patch, change }),
      nextDueDate: () => 42,
    },
  }));
  return changes;
}

describe("task keys", () => {
  it.each([
    ["S", "status", { status: "in_progress" }],
    ["2", "priority", { priority: "medium" }],
    ["3", "priority", { priority: "high" }],
    ["D", "due", { dueDate: 42, dueHasTime: false }],
  ])("Ctrl+Shift+%s inside a task changes its %s", (key, _what, patch) => {
    const changes = withTask(doc(p("a ", task("Ship <a>it", "t1"), " b")), record("t1"));
    pressKey(editor!, key, { ctrl: true, shift: true });
    expect(changes.map((c) => [c.taskId, c.patch])).toEqual([["t1", patch]]);
    // The status key is not also strikethrough.
    expect(editor!.isActive("strike")).toBe(false);
  });

  // Other layouts type other characters on these keys; the key's position decides.
  it.each([
    ["Ы", "KeyS", { status: "in_progress" }],
    ['"', "Digit2", { priority: "medium" }],
    ["В", "KeyD", { dueDate: 42, dueHasTime: false }],
  ])("Ctrl+Shift+%s on a Russian layout acts as its Latin key", (key, code, patch) => {
    const changes = withTask(doc(p("a ", task("Ship <a>it", "t1"), " b")), record("t1"));
    pressKey(editor!, key, { ctrl: true, shift: true }, code);
    expect(changes.map((c) => [c.taskId, c.patch])).toEqual([["t1", patch]]);
  });

  it("without a task under the caret the keys do nothing to tasks and strikethrough still works", () => {
    const changes = withTask(doc(p("<a>plain<b> text")), record("t1"));
    pressKey(editor!, "S", { ctrl: true, shift: true });
    expect(changes).toEqual([]);
    expect(editor!.isActive("strike")).toBe(true);
  });

  it("the caret right after a task is not in it", () => {
    const changes = withTask(doc(p(task("Ship it", "t1"), "<a> b")), record("t1"));
    pressKey(editor!, "S", { ctrl: true, shift: true });
    expect(changes).toEqual([]);
  });
});
