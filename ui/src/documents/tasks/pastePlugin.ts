import { Extension } from "@tiptap/core";
import { Fragment, Slice, type Mark, type MarkType, type Node as PMNode } from "@tiptap/pm/model";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import { newId } from "./newId";
import { TaskStash } from "./taskStash";
import { TASK_MARK } from "./taskSpans";

export const taskHighlightPasteKey = new PluginKey("taskHighlightPaste");

/** What the paste rule reads from the store. */
export interface PasteContext {
  /** The project shown in the editor, or null. */
  activeProjectId(): string | null;
  /** True when a task with this id exists in any project. */
  isLiveTask(taskId: string): boolean;
}

type Decision = { kind: "strip" } | { kind: "regenerate"; taskId: string; markId: string; texts: string[] };

function mapText(fragment: Fragment, change: (node: PMNode) => PMNode): Fragment {
  const children: PMNode[] = [];
  fragment.forEach((child) => {
    if (child.isText) children.push(change(child));
    else if (child.content.size) children.push(child.copy(mapText(child.content, change)));
    else children.push(child);
  });
  return Fragment.fromArray(children);
}

/**
 * Pasted highlights: a copy of a live task, or one whose record is unknown,
 * becomes plain text; a cut task (its record is in the stash) gets fresh ids
 * and its stashed record moves to them, so reconciliation restores it.
 */
export function transformPastedTasks(slice: Slice, type: MarkType | undefined, context: PasteContext): Slice {
  if (!type) return slice;
  const decisions = new Map<string, Decision>();
  const hasProject = context.activeProjectId() !== null;
  let found = false;
  const visit = (fragment: Fragment) =>
    fragment.forEach((node) => {
      if (!node.isText) return visit(node.content);
      const mark = node.marks.find((m) => m.type === type && m.attrs.taskId);
      if (!mark) return;
      found = true;
      const taskId = mark.attrs.taskId as string;
      let decision = decisions.get(taskId);
      if (!decision) {
        decision =
          !hasProject || context.isLiveTask(taskId) || !TaskStash.has(taskId)
            ? { kind: "strip" }
            : { kind: "regenerate", taskId: newId(), markId: newId(), texts: [] };
        decisions.set(taskId, decision);
      }
      if (decision.kind === "regenerate") decision.texts.push(node.text ?? "");
    });
  visit(slice.content);
  if (!found) return slice;

  const content = mapText(slice.content, (node) => {
    const mark = node.marks.find((m) => m.type === type && m.attrs.taskId);
    const decision = mark && decisions.get(mark.attrs.taskId as string);
    if (!mark || !decision) return node;
    const marks: readonly Mark[] = mark.removeFromSet(node.marks);
    return node.mark(decision.kind === "strip" ? marks : type.create({ taskId: decision.taskId, markId: decision.markId }).addToSet(marks));
  });

  for (const [oldId, decision] of decisions) {
    if (decision.kind !== "regenerate") continue;
    const text = decision.texts.join("").trim();
    if (!text) continue;
    const record = TaskStash.take(oldId);
    if (record) TaskStash.put({ ...record, id: decision.taskId, markId: decision.markId, text });
  }
  return new Slice(content, slice.openStart, slice.openEnd);
}

export const TaskHighlightPaste = Extension.create<{ context: PasteContext | null }>({
  name: "taskHighlightPaste",

  addOptions() {
    return { context: null };
  },

  addProseMirrorPlugins() {
    const context = this.options.context;
    return [
      new Plugin({
        key: taskHighlightPasteKey,
        props: {
          transformPasted: (slice, view) => {
            // A drag inside the editor moves the text in the same step: the task keeps its ids.
            if (view.dragging?.move) return slice;
            const type = view.state.schema.marks[TASK_MARK];
            if (!context) return type ? transformPastedTasks(slice, type, { activeProjectId: () => null, isLiveTask: () => false }) : slice;
            return transformPastedTasks(slice, type, context);
          },
        },
      }),
    ];
  },
});
