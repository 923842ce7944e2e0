// Compact fixtures for editor tests: documents written as builders, e.g.
// doc(p("on<a>e ", task("ship it", "t1"))), where <a> and <b> mark the
// selection; a real editor on the full schema; a real store mirror whose
// core answers from memory.
import { Editor, type JSONContent } from "@tiptap/core";
import { DOMSerializer, type Node as PMNode, type Schema } from "@tiptap/pm/model";
import { Transform } from "@tiptap/pm/transform";
import { Bridge } from "../../bridge/bridge";
import type { InvokeReply, Transport } from "../../bridge/types";
import { emptyMirrorState, StoreMirror, type MirrorProject, type MirrorState, type MirrorTask } from "../../store";
import { buildEditorExtensions } from "../editor/buildEditorExtensions";
import { DocumentSession } from "../session/documentSession";
import { TaskStash } from "../tasks/taskStash";

type Inline = string | JSONContent;

// jsdom has no CSS.escape; the page uses it to find a task's highlights.
if (typeof globalThis.CSS === "undefined" || typeof globalThis.CSS.escape !== "function") {
  (globalThis as Record<string, unknown>).CSS = { escape: (value: string) => value.replace(/[^\w-]/g, (ch) => `\\${ch}`) };
}

// jsdom does not scroll or lay out; reveals and the view's scrolling ask it to.
window.scrollBy = () => {};
if (typeof Range.prototype.getClientRects !== "function") {
  Range.prototype.getClientRects = () => [] as unknown as DOMRectList;
  Range.prototype.getBoundingClientRect = () => new DOMRect(0, 0, 0, 0);
}

// jsdom has no ClipboardEvent; the editor's paste entry point creates one.
if (typeof globalThis.ClipboardEvent === "undefined") {
  (globalThis as Record<string, unknown>).ClipboardEvent = class extends Event {
    clipboardData = null;
  };
}

const textNode = (text: string, marks?: JSONContent["marks"]): JSONContent => ({ type: "text", text, ...(marks ? { marks } : {}) });
const inline = (parts: Inline[]): JSONContent[] => parts.map((x) => (typeof x === "string" ? textNode(x) : x));

export const doc = (...blocks: JSONContent[]): JSONContent => ({ type: "doc", content: blocks });
export const p = (...parts: Inline[]): JSONContent => ({ type: "paragraph", ...(parts.length ? { content: inline(parts) } : {}) });
export const h1 = (...parts: Inline[]): JSONContent => ({ type: "heading", attrs: { level: 1 }, content: inline(parts) });
export const ul = (...items: JSONContent[][]): JSONContent => ({
  type: "bulletList",
  content: items.map((blocks) => ({ type: "listItem", content: blocks })),
});
/** Text carrying a task highlight; the mark id defaults to "m-" + task id. */
export const task = (text: string, taskId: string, markId = `m-${taskId}`): JSONContent =>
  textNode(text, [{ type: "taskHighlight", attrs: { taskId, markId } }]);
export const bold = (text: string): JSONContent => textNode(text, [{ type: "bold" }]);

export const record = (id: string, extra: Partial<MirrorTask> = {}): MirrorTask => ({
  id,
  text: id,
  status: "not_started",
  priority: "medium",
  dueDate: null,
  createdAt: 1,
  completedAt: null,
  markId: `m-${id}`,
  ...extra,
});

export const project = (id: string, tasks: MirrorTask[] = []): MirrorProject => ({ id, name: id, tasks, createdAt: 1 });

/** getAllTasks as the core answers it (one window), from the projects of the table's snapshot. */
function allTasksOf(answers: Answers): { tasks: Record<string, MirrorTask[]>; next: null } {
  const snapshot = answers.getSnapshot?.({}) as MirrorState | null | undefined;
  const tasks: Record<string, MirrorTask[]> = {};
  for (const p of [...(snapshot?.projects ?? []), ...(snapshot?.trashedProjects ?? [])]) tasks[p.id] = p.tasks ?? [];
  return { tasks, next: null };
}

/** A core that answers every command with null except the table, and records the calls. */
export function memoryCore(answers: Record<string, (args: Record<string, unknown>) => unknown> = {}) {
  answers.getAllTasks ??= () => allTasksOf(answers);
  const calls: Array<{ name: string; args: Record<string, unknown> }> = [];
  let deliver: ((name: string, payload: unknown) => void) | null = null;
  const transport: Transport = {
    kind: "browser",
    async invoke(name, args): Promise<InvokeReply> {
      calls.push({ name, args });
      return { ok: true, result: (await answers[name]?.(args)) ?? null };
    },
    connect(d, status) {
      deliver = d;
      status(true);
      return () => (deliver = null);
    },
  };
  const bridge = new Bridge(transport);
  return { bridge, calls, emit: (name: string, payload: unknown) => deliver?.(name, payload) };
}

type Answers = Record<string, (args: Record<string, unknown>) => unknown>;

/**
 * Answers the page's shared bridge (the one `invoke` and `getStoreMirror`
 * use) through the desktop window's message handler. Install it before
 * anything in the test file reaches the bridge; `answers` may be changed later.
 */
export function installSharedCore(answers: Answers = {}) {
  answers.getAllTasks ??= () => allTasksOf(answers);
  const calls: Array<{ name: string; args: Record<string, unknown> }> = [];
  const handler = {
    async postMessage(message: unknown) {
      const { name, args } = message as { name: string; args: Record<string, unknown> };
      calls.push({ name, args });
      try {
        return { ok: true, result: (await answers[name]?.(args)) ?? null };
      } catch (e) {
        return { ok: false, error: e instanceof Error ? e.message : String(e) };
      }
    },
  };
  window.webkit = { messageHandlers: { velmora: handler } };
  return { answers, calls, emit: (name: string, payload: unknown) => window.__velmoraDispatch?.(name, payload) };
}

/** A started mirror holding the given projects. */
export async function mirrorWith(
  projects: MirrorProject[],
  activeProjectId: string | null = projects[0]?.id ?? null,
  answers: Answers = {},
) {
  // Like the core, the snapshot leaves the tasks out when asked to.
  const core = memoryCore({
    ...answers,
    getSnapshot: (args) => ({
      ...emptyMirrorState(),
      projects: args.tasks === false ? projects.map((p) => ({ ...p, tasks: undefined as unknown as MirrorTask[] })) : projects,
      hydrated: true,
      activeProjectId,
    }),
  });
  const mirror = new StoreMirror(core.bridge);
  await mirror.start();
  return { mirror, core };
}

/** Finds "<a>"/"<b>" in the document's texts, removes them and returns their positions. */
function takeMarkers(editor: Editor): { a?: number; b?: number } {
  const found: { a?: number; b?: number } = {};
  for (const name of ["a", "b"] as const) {
    const marker = `<${name}>`;
    editor.state.doc.descendants((node, pos) => {
      if (found[name] !== undefined || !node.isText) return found[name] === undefined;
      const at = node.text!.indexOf(marker);
      if (at >= 0) found[name] = pos + at;
      return false;
    });
    if (found[name] !== undefined) {
      const at = found[name]!;
      editor.view.dispatch(
        editor.state.tr
          .delete(at, at + marker.length)
          .setMeta("addToHistory", false)
          .setMeta("preventUpdate", true),
      );
    }
  }
  return found;
}

/** The same on a stored document: the document without the markers, and their positions. */
function stripMarkers(schema: Schema, content: JSONContent): { doc: JSONContent; marks: { a?: number; b?: number } } {
  const tr = new Transform(schema.nodeFromJSON(content));
  const marks: { a?: number; b?: number } = {};
  for (const name of ["a", "b"] as const) {
    const marker = `<${name}>`;
    tr.doc.descendants((node: PMNode, pos: number) => {
      if (marks[name] !== undefined || !node.isText) return marks[name] === undefined;
      const at = node.text!.indexOf(marker);
      if (at >= 0) marks[name] = pos + at;
      return false;
    });
    if (marks[name] !== undefined) tr.delete(marks[name]!, marks[name]! + marker.length);
  }
  return { doc: tr.doc.toJSON() as JSONContent, marks };
}

export interface Harness {
  editor: Editor;
  created: Array<{ taskId: string; markId: string; text: string }>;
  marks: { a?: number; b?: number };
}

/**
 * A real editor holding `content`, with the selection at <a> (to <b>).
 * `onCreateTask` and the paste rule's context can be given by the test.
 */
export function makeEditor(content: JSONContent, options: Partial<Parameters<typeof buildEditorExtensions>[0]> = {}): Harness {
  const created: Harness["created"] = [];
  const element = document.createElement("div");
  document.body.append(element);
  const editor = new Editor({
    element,
    extensions: buildEditorExtensions({
      openImagePicker: () => {},
      openLinkDialog: () => {},
      onCreateTask: (taskId, markId, text) => created.push({ taskId, markId, text }),
      ...options,
    }),
    content,
  });
  const marks = takeMarkers(editor);
  if (marks.a !== undefined) editor.commands.setTextSelection({ from: marks.a, to: marks.b ?? marks.a });
  return { editor, created, marks };
}

export function resetStash(): void {
  TaskStash.clear();
}

/** The document's task spans as [task id, text] pairs, in order. */
export function spansOf(editor: Editor): Array<[string, string]> {
  const out: Array<[string, string]> = [];
  editor.state.doc.descendants((node) => {
    const mark = node.marks.find((m) => m.type.name === "taskHighlight");
    if (node.isText && mark) out.push([mark.attrs.taskId as string, node.text!]);
    return true;
  });
  return out;
}

/** Waits for the next turn of the event loop (reconciliation runs there). */
export const nextTurn = () => new Promise<void>((r) => setTimeout(r, 0));

/** The selection as clipboard HTML, the way a copy writes it. */
export function copyHtml(editor: Editor): string {
  const slice = editor.state.selection.content();
  const holder = document.createElement("div");
  holder.append(DOMSerializer.fromSchema(editor.schema).serializeFragment(slice.content));
  return holder.innerHTML;
}

/** A cut: the selection's HTML, then the selection deleted as one edit. */
export function cutHtml(editor: Editor): string {
  const html = copyHtml(editor);
  editor.view.dispatch(editor.state.tr.deleteSelection());
  return html;
}

export function pasteHtml(editor: Editor, html: string): void {
  editor.view.pasteHTML(html);
}

/** A project open in a real editor, bound to a store mirror through a document session. */
export async function openProject(projects: MirrorProject[], projectId: string, content: JSONContent, answers: Answers = {}) {
  const { mirror, core } = await mirrorWith(projects, projectId, answers);
  const h = makeEditor(doc(p()), {
    pasteContext: {
      activeProjectId: () => session.projectId,
      isLiveTask: (id) => mirror.state.projects.some((x) => x.tasks.some((t) => t.id === id)),
    },
    onCreateTask: (taskId, markId, text) => void mirror.addTask(projectId, taskId, text, markId),
  });
  const scroller = document.createElement("div");
  const session = new DocumentSession(h.editor, {
    store: mirror,
    invoke: (name, ...args) => core.bridge.invoke(name, ...args),
    scrollElement: () => scroller,
  });
  // Markers come out before the load, so the loaded document is what the core
  // holds; a document the schema rejects is loaded as it is.
  let stripped: ReturnType<typeof stripMarkers> | null = null;
  try {
    stripped = stripMarkers(h.editor.schema, content);
  } catch {
    stripped = null;
  }
  session.load(projectId, stripped?.doc ?? content);
  const marks = stripped?.marks ?? takeMarkers(h.editor);
  if (marks.a !== undefined) h.editor.commands.setTextSelection({ from: marks.a, to: marks.b ?? marks.a });
  const tasksOf = (id = projectId) => mirror.state.projects.find((x) => x.id === id)?.tasks ?? [];
  return { ...h, marks, mirror, core, session, tasksOf, scroller };
}

/**
 * A real key press on the editor's element (goes through the view's own keydown
 * handling). With `code` ("KeyK", "Digit1") the key code follows the position,
 * as a browser reports it for a layout that types something else there.
 */
export function pressKey(editor: Editor, key: string, mods: { ctrl?: boolean; shift?: boolean } = {}, code?: string): void {
  const position = code ? /^(?:Key|Digit)(.)$/.exec(code)?.[1] : undefined;
  const named = position ?? key;
  const keyCode =
    named === "Enter" ? 13 : named === "Escape" ? 27 : /^\d$/.test(named) ? 48 + Number(named) : named.toUpperCase().charCodeAt(0);
  const event = new KeyboardEvent("keydown", {
    key,
    code,
    ctrlKey: mods.ctrl,
    shiftKey: mods.shift,
    bubbles: true,
    cancelable: true,
    keyCode,
  } as KeyboardEventInit);
  editor.view.dom.dispatchEvent(event);
}
