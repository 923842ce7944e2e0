import type { Node as PMNode } from "@tiptap/pm/model";
import { TextSelection, type EditorState, type Transaction } from "@tiptap/pm/state";
import type { MirrorTask } from "../../store";
import { TaskStash } from "./taskStash";
import { collectTaskSpans, forEachTaskSpan, type TaskSpan } from "./taskSpans";

/** The store's task actions the editor calls; the store mirror provides them. */
export interface TaskActions {
  addTask(projectId: string, taskId: string, text: string, markId: string): unknown;
  deleteTask(projectId: string, taskId: string): unknown;
  restoreTask(projectId: string, task: MirrorTask): unknown;
  updateTaskDetails(projectId: string, taskId: string, patch: Partial<MirrorTask>): unknown;
}

export interface ReconcileCounts {
  removed: number;
  restored: number;
  orphanMarksRemoved: number;
}

/**
 * Brings the project's task records in line with the highlights of the
 * document: a task without spans is stashed and deleted; spans of a stashed
 * task bring its record back; spans of an unknown task lose the highlight
 * (kept out of the undo history).
 */
export function reconcileTasks(
  state: EditorState,
  dispatch: (tr: Transaction) => void,
  projectId: string,
  tasks: readonly MirrorTask[],
  store: TaskActions,
  local?: LocalChange,
): ReconcileCounts {
  const spans = local ? spansIn(state, local.region) : collectTaskSpans(state.doc);
  const present = new Set(spans.map((s) => s.taskId));
  const known = new Set(tasks.map((t) => t.id));
  const counts: ReconcileCounts = { removed: 0, restored: 0, orphanMarksRemoved: 0 };

  for (const task of tasks) {
    if (present.has(task.id) || (local && !local.oldTaskIds.has(task.id))) continue;
    TaskStash.put(task);
    store.deleteTask(projectId, task.id);
    counts.removed++;
  }

  const decided = new Set<string>();
  const orphans = new Set<string>();
  for (const span of spans) {
    if (known.has(span.taskId) || decided.has(span.taskId)) continue;
    decided.add(span.taskId);
    const record = TaskStash.take(span.taskId);
    if (record) {
      store.restoreTask(projectId, { ...record, markId: span.markId });
      counts.restored++;
    } else {
      orphans.add(span.taskId);
    }
  }

  const orphanSpans: TaskSpan[] = spans.filter((s) => orphans.has(s.taskId));
  const collapse = (counts.removed || counts.restored) && !state.selection.empty;
  if (orphanSpans.length || collapse) {
    const tr = state.tr;
    for (const span of orphanSpans.reverse()) tr.removeMark(span.from, span.to, span.mark);
    counts.orphanMarksRemoved = orphanSpans.length;
    if (collapse) tr.setSelection(TextSelection.create(tr.doc, tr.mapping.map(state.selection.to)));
    dispatch(tr.setMeta("addToHistory", false));
  }
  if (counts.removed || counts.restored || counts.orphanMarksRemoved) console.info("[task-sync]", projectId, counts);
  return counts;
}

/**
 * One edit inside one textblock: every task lives in one block, so only the
 * tasks that were in that block can have vanished and only the block's
 * highlights can be new. `region` is the block in the current document.
 */
export interface LocalChange {
  region: [number, number];
  oldTaskIds: ReadonlySet<string>;
}

function spansIn(state: EditorState, [from, to]: [number, number]): TaskSpan[] {
  const spans: TaskSpan[] = [];
  forEachTaskSpan(state.doc, (span) => spans.push(span), from, Math.min(to, state.doc.content.size));
  return spans;
}

/** Per task id, the text of its spans in document order, trimmed. */
export function spanTexts(doc: PMNode): Map<string, string> {
  const texts = new Map<string, string>();
  for (const span of collectTaskSpans(doc)) texts.set(span.taskId, (texts.get(span.taskId) ?? "") + span.text);
  for (const [id, text] of texts) texts.set(id, text.trim());
  return texts;
}

/** Writes the highlighted text back to each task whose spans say something else; blank spans keep the old text. */
export function syncTaskTexts(doc: PMNode, projectId: string, tasks: readonly MirrorTask[], store: TaskActions): number {
  if (!tasks.length) return 0;
  const texts = spanTexts(doc);
  let updated = 0;
  for (const task of tasks) {
    const text = texts.get(task.id);
    if (text && text !== task.text) {
      store.updateTaskDetails(projectId, task.id, { text });
      updated++;
    }
  }
  return updated;
}
