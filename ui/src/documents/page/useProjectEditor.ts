import { Editor } from "@tiptap/core";
import { useEffect, useRef, useState, type RefObject } from "react";
import { invoke } from "../../bridge";
import { onPageClosing } from "../../shell/actions";
import { handleDocumentLinkClick } from "../../shell/routes";
import { announceTaskFocus, getOpenEditor, getStoreMirror, setOpenEditor, type OpenEditorHandle } from "../../store";
import { buildEditorExtensions } from "../editor/buildEditorExtensions";
import { DocumentSession } from "../session/documentSession";
import { EMPTY_DOCUMENT } from "../session/storedDocument";
import { deleteTaskSpan, removeTaskHighlight, replaceTaskText } from "../tasks/taskEdits";
import { findTaskRange, taskAtSelection, taskFragment, taskIdsInDocumentOrder } from "../tasks/taskQueries";
import { revealTaskFromPanel } from "./highlightReveal";
import { pasteContextFor, projectTasks, shortcutServices } from "./pageServices";

/** What the page's React parts open when the editor asks (set by the page on every render). */
export interface PageActions {
  openImagePicker(): void;
  openLinkDialog(editor: Editor, range: { from: number; to: number } | null): void;
  /** A task's highlight was clicked (the caret merely entering one is not a click). */
  taskClicked(taskId: string): void;
}

export interface ProjectEditor {
  editor: Editor;
  session: DocumentSession;
}

function publishHandle(projectId: string, editor: Editor): OpenEditorHandle {
  const run = (fn: (dispatch: Editor["view"]["dispatch"]) => boolean) => !editor.isDestroyed && fn((tr) => editor.view.dispatch(tr));
  return {
    projectId,
    replaceTaskText: (taskId, text) => {
      const markId = projectTasks(projectId).find((task) => task.id === taskId)?.markId;
      const mark = typeof markId === "string" ? markId : findMarkId(editor, taskId);
      return !!mark && run((d) => replaceTaskText(editor.state, d, taskId, mark, text));
    },
    deleteTaskSpan: (taskId) => run((d) => deleteTaskSpan(editor.state, d, taskId)),
    removeTaskHighlight: (taskId) => run((d) => removeTaskHighlight(editor.state, d, taskId)),
    revealTask: (taskId) => !editor.isDestroyed && revealTaskFromPanel(editor, taskId),
    taskFragment: (taskId) => (editor.isDestroyed ? [] : taskFragment(editor.state.doc, taskId)),
    hasTask: (taskId) => !editor.isDestroyed && findTaskRange(editor.state.doc, taskId) !== null,
    taskIdsInDocumentOrder: () => (editor.isDestroyed ? [] : taskIdsInDocumentOrder(editor.state.doc)),
  };
}

function findMarkId(editor: Editor, taskId: string): string | null {
  let markId: string | null = null;
  editor.state.doc.descendants((node) => {
    if (markId) return false;
    const mark = node.marks.find((m) => m.type.name === "taskHighlight" && m.attrs.taskId === taskId);
    if (mark) markId = mark.attrs.markId as string;
    return true;
  });
  return markId;
}

/**
 * The page's editor bound to one project: built on mount, loaded through a
 * document session, published to the task panel, and flushed when the page
 * is hidden or closed.
 */
export function useProjectEditor(
  projectId: string,
  mountRef: RefObject<HTMLElement | null>,
  scrollRef: RefObject<HTMLElement | null>,
  actions: RefObject<PageActions>,
  onLoaded: (projectId: string) => void,
): ProjectEditor | null {
  const [state, setState] = useState<ProjectEditor | null>(null);
  const loadedRef = useRef(onLoaded);
  loadedRef.current = onLoaded;

  useEffect(() => {
    const mount = mountRef.current;
    if (!mount) return;
    let session: DocumentSession | null = null;
    const shown = () => session?.projectId ?? null;
    const mirror = getStoreMirror();
    const editor = new Editor({
      element: mount,
      editable: false,
      content: EMPTY_DOCUMENT,
      extensions: buildEditorExtensions({
        nodeViews: true,
        openImagePicker: () => actions.current?.openImagePicker(),
        openLinkDialog: (ed, range) => actions.current?.openLinkDialog(ed, range),
        onCreateTask: (taskId, markId, text) => {
          const id = shown();
          if (id) void mirror.addTask(id, taskId, text, markId);
        },
        pasteContext: pasteContextFor(shown),
        shortcuts: shortcutServices(shown),
      }),
      editorProps: {
        attributes: { class: "velmora-editor", spellcheck: "true" },
        handleDOMEvents: {
          // Links inside the document navigate or open outside instead of being edited.
          click: (_view, event) => handleDocumentLinkClick(event),
        },
        handleClick: (_view, _pos, event) => {
          const mark = event.target instanceof Element ? event.target.closest("mark.task-highlight[data-task-id]") : null;
          const id = shown();
          if (mark && id) {
            const taskId = mark.getAttribute("data-task-id")!;
            announceTaskFocus(id, taskId);
            actions.current.taskClicked(taskId);
          }
          return false;
        },
      },
    });
    session = new DocumentSession(editor, {
      store: mirror,
      invoke: (name, ...args) => invoke(name, ...args),
      scrollElement: () => scrollRef.current,
      onLoaded: (id) => loadedRef.current(id),
    });

    let focusedTask: string | null = null;
    const onSelection = () => {
      const id = shown();
      const ref = editor.state.selection.empty ? taskAtSelection(editor.state) : null;
      if (ref && id && ref.taskId !== focusedTask) announceTaskFocus(id, ref.taskId);
      focusedTask = ref?.taskId ?? null;
    };
    editor.on("selectionUpdate", onSelection);

    const handle = publishHandle(projectId, editor);
    setOpenEditor(handle);
    const flush = () => session?.flush();
    const onVisibility = () => {
      if (document.visibilityState === "hidden") flush();
    };
    // Capture: the edit goes out before the frame asks the core to flush its writes.
    window.addEventListener("pagehide", flush, true);
    window.addEventListener("beforeunload", flush, true);
    document.addEventListener("visibilitychange", onVisibility, true);
    const stopClosing = onPageClosing(flush);

    void session.show(projectId);
    setState({ editor, session });
    return () => {
      window.removeEventListener("pagehide", flush, true);
      window.removeEventListener("beforeunload", flush, true);
      document.removeEventListener("visibilitychange", onVisibility, true);
      stopClosing();
      editor.off("selectionUpdate", onSelection);
      if (getOpenEditor() === handle) setOpenEditor(null);
      session?.destroy();
      editor.destroy();
      setState(null);
    };
  }, [projectId, mountRef, scrollRef, actions]);

  return state;
}
