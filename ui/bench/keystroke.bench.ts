// Cost of one keystroke in a large project document: the transaction (with
// its DOM update), the heal rule, and the reconciliation it schedules; and,
// apart, the save serialisation that runs at most once per 200 ms debounce.
//
// Run: cd ui && npx vitest bench --run bench/keystroke.bench.ts
import { bench, describe } from "vitest";
import type { JSONContent } from "@tiptap/core";
import { doc, openProject, p, project, record, task } from "../src/documents/testing/editorFixture";

const BLOCKS = 5000;
const TASKS = 2000;

function bigDocument(): { content: JSONContent; tasks: ReturnType<typeof record>[] } {
  const blocks: JSONContent[] = [];
  const tasks: ReturnType<typeof record>[] = [];
  for (let i = 0; i < BLOCKS; i++) {
    // Two of every five blocks hold a task.
    if (i % 5 < 2 && tasks.length < TASKS) {
      const id = `t${tasks.length}`;
      tasks.push(record(id, { text: `Task number ${tasks.length}` }));
      blocks.push(p(`Block ${i} leads to `, task(`Task number ${tasks.length - 1}`, id), " and more words after it."));
    } else {
      blocks.push(p(`Block ${i}: plain prose of a typical length, a sentence or two about the project and its scope.`));
    }
  }
  return { content: doc(...blocks), tasks };
}

const { content, tasks } = bigDocument();
const opened = await openProject([project("big", tasks)], "big", content);
const { editor, session } = opened;
const runScheduledReconcile = () => (session as unknown as { reconcileIfNeeded(): void }).reconcileIfNeeded();

/** A position inside block `index` (offset characters into it). */
function posIn(index: number, offset: number): number {
  let pos = 0;
  for (let i = 0; i < index; i++) pos += editor.state.doc.child(i).nodeSize;
  return pos + 1 + offset;
}

let n = 0;
describe(`typing in ${BLOCKS} blocks with ${TASKS} tasks`, () => {
  const plain = posIn(2502, 10);
  bench("keystroke in plain text (transaction + heal check + scheduled reconciliation)", () => {
    editor.view.dispatch(editor.state.tr.insertText(n++ % 2 ? "a" : "b", plain));
    runScheduledReconcile();
  });

  const inTask = posIn(2500, 25);
  bench("keystroke inside a task (transaction + heal + reconciliation walk)", () => {
    editor.view.dispatch(editor.state.tr.insertText(n++ % 2 ? "a" : "b", inTask));
    runScheduledReconcile();
  });

  bench("save serialisation (runs once per 200 ms debounce, not per keystroke)", () => {
    JSON.stringify(editor.state.doc.toJSON());
  });
});
