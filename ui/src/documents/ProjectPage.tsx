import type { Editor } from "@tiptap/core";
import { PanelRightClose, PanelRightOpen } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { invoke } from "../bridge";
import { useNarrowWindow, type AnchorRect } from "../kit";
import { useStore, type TaskPatch } from "../store";
import { LinkDialog, type LinkDialogState } from "./page/LinkDialog";
import { LoadFailureNotice } from "./page/LoadFailureNotice";
import { applyLink, currentLinkHref, removeLink } from "./page/linkActions";
import { exportMarkdown, importMarkdownFile } from "./page/markdownActions";
import { attachImageDrops } from "./page/imageDrops";
import { insertImageFile } from "./page/insertImage";
import { isMarginLineClick, selectLineAt } from "./page/marginLineSelection";
import { pinSelection } from "./page/pageServices";
import { ProjectActionsMenu } from "./page/ProjectActionsMenu";
import { SelectionBubble, type MassEditControl } from "./page/SelectionBubble";
import { TableToolbar } from "./page/TableToolbar";
import { useProjectEditor, type PageActions } from "./page/useProjectEditor";
import { useRevealOnRoute } from "./page/useRevealOnRoute";
import { useTaskHighlightStyles } from "./page/useTaskHighlightStyles";
import "./page/editorPage.css";

export interface ProjectPageProps {
  projectId: string;
  /** The control that edits the selected tasks at once (left out, the page offers none). */
  massEdit?: MassEditControl;
  /** A click on a task's highlight (narrow windows open the task drawer on it). */
  onTaskClick?: (taskId: string) => void;
}

const rectOfSelectionStart = (editor: Editor): AnchorRect => {
  const c = editor.view.coordsAtPos(editor.state.selection.from);
  return { top: c.top, left: c.left, bottom: c.bottom, right: c.left + 1 };
};

/** The open text project's document (the editor); the frame places the task panel beside it. */
export function ProjectPage({ projectId, massEdit, onTaskClick }: ProjectPageProps) {
  const pageRef = useRef<HTMLElement>(null);
  const mountRef = useRef<HTMLDivElement>(null);
  const scrollRef = useRef<HTMLDivElement>(null);
  const imageInput = useRef<HTMLInputElement>(null);
  const markdownInput = useRef<HTMLInputElement>(null);
  const imageAt = useRef<number | null>(null);
  const press = useRef<{ x: number; y: number } | null>(null);
  const [pointer, setPointer] = useState<{ x: number; y: number; down: boolean } | null>(null);
  const [link, setLink] = useState<LinkDialogState | null>(null);
  const [loadedProject, setLoadedProject] = useState<string | null>(null);
  const narrow = useNarrowWindow();
  const panelCollapsed = useStore((s) => s.taskPanelCollapsed === true);

  const actions = useRef<PageActions>({ openImagePicker: () => {}, openLinkDialog: () => {}, taskClicked: () => {} });
  actions.current = {
    openImagePicker: () => {
      imageAt.current = null;
      imageInput.current?.click();
    },
    openLinkDialog: (editor, range) => {
      const { from, to } = range ?? editor.state.selection;
      setLink({
        anchor: rectOfSelectionStart(editor),
        initial: currentLinkHref(editor),
        range: { from, to },
        insert: from === to && !editor.isActive("link"),
        existed: editor.isActive("link"),
      });
    },
    taskClicked: (taskId) => onTaskClick?.(taskId),
  };
  const onLoaded = useCallback((id: string) => setLoadedProject(id), []);
  const bound = useProjectEditor(projectId, mountRef, scrollRef, actions, onLoaded);
  const editor = bound?.editor ?? null;
  useTaskHighlightStyles(projectId);
  useRevealOnRoute(editor, projectId, loadedProject);

  // Pasted or dropped picture files are stored through the core and inserted at the caret.
  useEffect(() => {
    const page = pageRef.current;
    const mount = mountRef.current;
    if (!page || !mount || !editor) return;
    return attachImageDrops(page, mount, editor);
  }, [editor]);

  const onMassEdit = useMemo(
    () => (taskIds: string[], patch: TaskPatch) => {
      invoke("massUpdateTasks", { projectId, taskIds, patch }).catch((e: unknown) => console.error("[editor] mass edit failed", e));
    },
    [projectId],
  );

  const marginClick = (event: React.MouseEvent, wholeBlock: boolean) => {
    const scroller = scrollRef.current;
    if (!editor || !scroller) return;
    const start = press.current;
    const click = {
      offsetX: event.clientX - scroller.getBoundingClientRect().left,
      target: event.target as Element,
      moved: start ? Math.hypot(event.clientX - start.x, event.clientY - start.y) : 0,
      hasSelection: !editor.state.selection.empty,
      narrow,
    };
    if (!isMarginLineClick(click)) return;
    const content = editor.view.dom.getBoundingClientRect();
    if (selectLineAt(editor.view, content.left + 40, event.clientY, wholeBlock)) event.preventDefault();
  };

  const toggleRight = 14;
  const showToggle = !narrow;
  return (
    <section ref={pageRef} className="project-page" data-project-id={projectId} data-testid="project-page">
      <div className="editor-surface">
        {showToggle && (
          <button
            type="button"
            className="page-corner-btn"
            style={{ right: toggleRight }}
            title={panelCollapsed ? "Show task panel" : "Hide task panel"}
            aria-label={panelCollapsed ? "Show task panel" : "Hide task panel"}
            data-testid="task-panel-toggle"
            onClick={() =>
              invoke("setTaskPanelCollapsed", { value: !panelCollapsed }).catch((e: unknown) =>
                console.error("[editor] panel toggle failed", e),
              )
            }
          >
            {panelCollapsed ? <PanelRightOpen size={16} /> : <PanelRightClose size={16} />}
          </button>
        )}
        {editor && (
          <ProjectActionsMenu
            projectId={projectId}
            right={showToggle ? 50 : toggleRight}
            onExportMarkdown={() => exportMarkdown(projectId, () => bound?.session.flush())}
            onImportMarkdown={() => markdownInput.current?.click()}
          />
        )}
        {bound && <LoadFailureNotice session={bound.session} />}
        <div
          ref={scrollRef}
          className="editor-scroll"
          onMouseDown={(e) => {
            press.current = { x: e.clientX, y: e.clientY };
            setPointer({ x: e.clientX, y: e.clientY, down: true });
          }}
          onMouseUp={(e) => setPointer({ x: e.clientX, y: e.clientY, down: false })}
          onClick={(e) => marginClick(e, false)}
          onDoubleClick={(e) => marginClick(e, true)}
        >
          <div ref={mountRef} className="editor-mount" />
        </div>
      </div>
      {editor && (
        <>
          <SelectionBubble
            editor={editor}
            pointer={pointer}
            onPin={(range) => {
              pinSelection(editor, bound?.session.projectId ?? null, range);
              editor.commands.setTextSelection(Math.max(range.from, range.to));
            }}
            onLink={(anchor, range) =>
              setLink({ anchor, initial: currentLinkHref(editor), range, insert: false, existed: editor.isActive("link") })
            }
            onImage={(after) => {
              imageAt.current = after;
              imageInput.current?.click();
            }}
            onMassEdit={onMassEdit}
            MassEdit={massEdit}
          />
          <TableToolbar editor={editor} />
        </>
      )}
      {editor && link && (
        <LinkDialog
          state={link}
          onApply={(address) => {
            if (applyLink(editor, address, link.range, link.insert)) setLink(null);
          }}
          onRemove={() => {
            removeLink(editor, link.range);
            setLink(null);
          }}
          onClose={() => {
            setLink(null);
            editor.commands.focus();
          }}
        />
      )}
      <input
        ref={imageInput}
        type="file"
        accept="image/*"
        hidden
        onChange={(e) => {
          const file = e.target.files?.[0];
          e.target.value = "";
          if (file && editor) void insertImageFile(editor, file, imageAt.current ?? undefined);
        }}
      />
      <input
        ref={markdownInput}
        type="file"
        accept=".md,.markdown,text/markdown"
        hidden
        data-testid="markdown-input"
        onChange={(e) => {
          const file = e.target.files?.[0];
          e.target.value = "";
          if (file && editor) void importMarkdownFile(editor, file);
        }}
      />
    </section>
  );
}
