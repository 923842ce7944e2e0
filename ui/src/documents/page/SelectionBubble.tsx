import type { Editor } from "@tiptap/core";
import { CellSelection } from "@tiptap/pm/tables";
import { Baseline, Highlighter, ImagePlus, Link2, List, ListOrdered, Quote, Underline } from "lucide-react";
import { useLayoutEffect, useRef, useState, type ComponentType } from "react";
import type { AnchorRect } from "../../kit";
import { useT } from "../../shell/i18n";
import type { TaskPatch } from "../../store";
import { BACKGROUND_PALETTE, TEXT_PALETTE } from "../editor/palettes";
import { tasksInRange } from "../tasks/taskQueries";
import { ColorDropdown } from "./ColorDropdown";
import { useEditorTick } from "./useEditorTick";

export interface MassEditProps {
  anchor: AnchorRect;
  count: number;
  onApply: (patch: TaskPatch) => void;
  /** `changed` tells whether a change was applied. */
  onClose: (changed: boolean) => void;
}

/** The task controls live above the editor, so the frame hands the page the one that edits many tasks at once. */
export type MassEditControl = ComponentType<MassEditProps>;

export interface SelectionBubbleProps {
  editor: Editor;
  /** Where the mouse button was last released over the editor, and whether it is held now. */
  pointer: { x: number; y: number; down: boolean } | null;
  onPin: (range: { from: number; to: number }) => void;
  onLink: (anchor: AnchorRect, range: { from: number; to: number }) => void;
  onImage: (after: number) => void;
  onMassEdit: (taskIds: string[], patch: TaskPatch) => void;
  /** Without it the bubble offers no mass edit. */
  MassEdit?: MassEditControl;
}

const rectOf = (el: Element): AnchorRect => {
  const r = el.getBoundingClientRect();
  return { top: r.top, left: r.left, bottom: r.bottom, right: r.right };
};

/** Formatting, colours, link, picture, pin as task and mass edit for the selected text. */
export function SelectionBubble({ editor, pointer, onPin, onLink, onImage, onMassEdit, MassEdit }: SelectionBubbleProps) {
  useEditorTick(editor);
  const { t } = useT();
  const ref = useRef<HTMLDivElement>(null);
  const [massEdit, setMassEdit] = useState<{ anchor: AnchorRect; ids: string[] } | null>(null);
  const [position, setPosition] = useState<{ top: number; left: number } | null>(null);
  const remembered = useRef<{ from: number; to: number } | null>(null);

  const { state } = editor;
  const { selection } = state;
  const hasFocus = editor.isFocused || (ref.current?.contains(document.activeElement) ?? false) || massEdit !== null;
  const visible =
    editor.isEditable &&
    hasFocus &&
    !selection.empty &&
    !(selection instanceof CellSelection) &&
    selection.$from.parent.inlineContent !== false;
  if (visible) remembered.current = { from: selection.from, to: selection.to };

  useLayoutEffect(() => {
    if (!visible || !ref.current) return setPosition(null);
    const view = editor.view;
    let end = selection.head;
    if (pointer) {
      // The end of the selection nearest to where the mouse was released.
      const a = view.coordsAtPos(selection.from);
      const b = view.coordsAtPos(selection.to);
      const da = Math.hypot(a.left - pointer.x, a.top - pointer.y);
      const db = Math.hypot(b.left - pointer.x, b.top - pointer.y);
      end = da < db ? selection.from : selection.to;
    }
    const caret = view.coordsAtPos(end);
    const box = ref.current.getBoundingClientRect();
    const inTable = hasAncestor(selection.$head, "table");
    let top = inTable ? caret.bottom + 8 : caret.top - box.height - 8;
    if (top < 8) top = caret.bottom + 8;
    const left = Math.min(Math.max(8, caret.left - box.width / 2), window.innerWidth - box.width - 8);
    setPosition({ top, left });
  }, [visible, selection.from, selection.to, selection.head, pointer?.x, pointer?.y, editor]);

  if (!visible && !massEdit) return null;
  const range = remembered.current ?? { from: selection.from, to: selection.to };
  const taskIds = tasksInRange(state.doc, range.from, range.to);
  const chain = () => editor.chain().focus().setTextSelection(range);
  const button = (label: string, content: React.ReactNode, active: boolean, run: () => void, testId?: string) => (
    <button
      type="button"
      className="bubble-btn"
      title={label}
      aria-label={label}
      aria-pressed={active}
      data-active={active ? "" : undefined}
      data-testid={testId}
      onMouseDown={(e) => e.preventDefault()}
      onClick={run}
    >
      {content}
    </button>
  );

  return (
    <>
      {visible && (
        <div
          ref={ref}
          className="selection-bubble"
          data-testid="selection-bubble"
          data-pressing={pointer?.down ? "" : undefined}
          style={{ top: position?.top ?? -9999, left: position?.left ?? -9999 }}
        >
          <div className="bubble-row">
            {button("Bold", <b>B</b>, editor.isActive("bold"), () => chain().toggleBold().run())}
            {button("Italic", <i>I</i>, editor.isActive("italic"), () => chain().toggleItalic().run())}
            {button("Underline", <Underline size={15} />, editor.isActive("underline"), () => chain().toggleUnderline().run())}
            {button("Strikethrough", <s>S</s>, editor.isActive("strike"), () => chain().toggleStrike().run())}
            <span className="bubble-sep" />
            {([1, 2, 3] as const).map((level) =>
              button(`Heading ${level}`, <span className="bubble-h">H{level}</span>, editor.isActive("heading", { level }), () =>
                chain().toggleHeading({ level }).run(),
              ),
            )}
          </div>
          <div className="bubble-row">
            {button("Bullet list", <List size={15} />, editor.isActive("bulletList"), () => chain().toggleBulletList().run())}
            {button("Ordered list", <ListOrdered size={15} />, editor.isActive("orderedList"), () => chain().toggleOrderedList().run())}
            {button("Blockquote", <Quote size={15} />, editor.isActive("blockquote"), () => chain().toggleBlockquote().run())}
            <span className="bubble-sep" />
            <ColorDropdown
              icon={<Baseline size={15} />}
              label={t("editor.textColor")}
              palette={TEXT_PALETTE}
              active={(editor.getAttributes("textStyle").color as string | undefined) ?? null}
              onChoose={(color) => (color ? chain().setColor(color).run() : chain().unsetColor().run())}
            />
            <ColorDropdown
              icon={<Highlighter size={15} />}
              label={t("editor.highlightColor")}
              palette={BACKGROUND_PALETTE}
              active={(editor.getAttributes("highlight").color as string | undefined) ?? null}
              onChoose={(color) => (color ? chain().setHighlight({ color }).run() : chain().unsetHighlight().run())}
            />
            <button
              type="button"
              className="bubble-btn"
              title={t("editor.link")}
              aria-label={t("editor.link")}
              data-active={editor.isActive("link") ? "" : undefined}
              onMouseDown={(e) => e.preventDefault()}
              onClick={(e) => onLink(rectOf(e.currentTarget), range)}
            >
              <Link2 size={15} />
            </button>
            {button(t("editor.insertImage"), <ImagePlus size={15} />, false, () => onImage(range.to))}
          </div>
          <div className="bubble-rule" />
          <button
            type="button"
            className="bubble-wide pin"
            title={t("editor.pinAsTask")}
            data-testid="pin-as-task"
            onMouseDown={(e) => e.preventDefault()}
            onClick={() => onPin(range)}
          >
            📌 Pin as Task
          </button>
          {MassEdit && taskIds.length >= 2 && (
            <>
              <div className="bubble-rule" />
              <button
                type="button"
                className="bubble-wide"
                title={`Mass edit ${taskIds.length} tasks`}
                onMouseDown={(e) => e.preventDefault()}
                onClick={(e) => setMassEdit({ anchor: rectOf(e.currentTarget), ids: taskIds })}
              >
                Mass edit ({taskIds.length})
              </button>
            </>
          )}
        </div>
      )}
      {MassEdit && massEdit && (
        <MassEdit
          anchor={massEdit.anchor}
          count={massEdit.ids.length}
          onApply={(patch) => onMassEdit(massEdit.ids, patch)}
          onClose={(changed) => {
            setMassEdit(null);
            if (changed) {
              editor.commands.setTextSelection(range.to);
              editor.commands.blur();
            }
          }}
        />
      )}
    </>
  );
}

function hasAncestor($pos: Editor["state"]["selection"]["$head"], name: string): boolean {
  for (let d = $pos.depth; d > 0; d--) if ($pos.node(d).type.name === name) return true;
  return false;
}
