import { useDraggable, useDroppable } from "@dnd-kit/core";
import { CheckCircle2, Circle, GripVertical, Settings2, Trash2 } from "lucide-react";
import { useEffect, useRef, useState, type CSSProperties } from "react";
import type { AnchorRect } from "../../kit";
import { useT } from "../../shell/i18n";
import type { MirrorTask } from "../../store";
import { NO_PRIORITY_COLOR, priorityStyle } from "../colors/taskColors";
import { SectionLine } from "../menus/SectionLine";
import { TaskPropertiesPopover } from "../properties/TaskPropertiesPopover";
import { ConfirmDelete } from "./ConfirmDelete";
import { deleteTask, renameTask, toggleTask, updateTask } from "./taskActions";
import { TaskChips } from "./TaskChips";
import { TaskItemMenu } from "./TaskItemMenu";
import { TaskTitle } from "./TaskTitle";

export interface TaskCardProps {
  projectId: string;
  task: MirrorTask;
  active: boolean;
  section: string | null;
  dragEnabled: boolean;
  /** Where the drop line goes while another card is dragged over this one. */
  dropSide: "above" | "below" | null;
  onActivate: (taskId: string) => void;
}

/** MIME type of a task dragged out of the panel (onto a canvas). */
export const TASK_DRAG_TYPE = "application/x-velmora-task";

export function TaskCard({ projectId, task, active, section, dragEnabled, dropSide, onActivate }: TaskCardProps) {
  const { t } = useT();
  const ref = useRef<HTMLDivElement | null>(null);
  const settingsRef = useRef<HTMLButtonElement>(null);
  const deleteRef = useRef<HTMLButtonElement>(null);
  const [properties, setProperties] = useState<AnchorRect | null>(null);
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const [confirming, setConfirming] = useState(false);
  const drag = useDraggable({ id: task.id, disabled: !dragEnabled });
  const drop = useDroppable({ id: task.id, disabled: !dragEnabled });
  const done = task.status === "done";

  useEffect(() => {
    if (active) ref.current?.scrollIntoView({ behavior: "smooth", block: "nearest" });
  }, [active]);

  const setRefs = (el: HTMLDivElement | null) => {
    ref.current = el;
    drag.setNodeRef(el);
    drop.setNodeRef(el);
  };
  const edge = task.priority ? priorityStyle(task.priority).color : NO_PRIORITY_COLOR;
  const style: CSSProperties = { borderLeftColor: edge, opacity: drag.isDragging ? 0.35 : undefined };
  const openProperties = () => setProperties(properties ? null : (ref.current?.getBoundingClientRect() ?? null));

  // The dialog sits beside the card, not in it: events inside a portal bubble
  // through the React tree, and the card's own handlers (activate, menu, drag)
  // must not see presses meant for the dialog.
  return (
    <>
      <div
        ref={setRefs}
        className={`vm-task-card${active ? " active" : ""}${done ? " done" : ""}${dropSide ? ` drop-${dropSide}` : ""}`}
        style={style}
        data-task-id={task.id}
        data-testid="task-card"
        data-no-long-press=""
        {...drag.attributes}
        {...drag.listeners}
        role="listitem"
        tabIndex={-1}
        onClick={() => onActivate(task.id)}
        onContextMenu={(e) => {
          e.preventDefault();
          setMenu({ x: e.clientX, y: e.clientY });
        }}
      >
        <button
          type="button"
          className={`vm-check${done ? " checked" : ""}`}
          title={done ? t("tasks.markIncomplete") : t("tasks.markComplete")}
          aria-label={done ? t("tasks.markIncomplete") : t("tasks.markComplete")}
          aria-pressed={done}
          data-testid="task-check"
          onClick={(e) => {
            e.stopPropagation();
            toggleTask(projectId, task.id);
          }}
        >
          {done ? <CheckCircle2 size={17} /> : <Circle size={17} />}
        </button>
        <div className="vm-task-main">
          <div className="vm-task-top">
            <TaskTitle task={task} onRename={(text) => renameTask(projectId, task, text)} />
            <div className="vm-card-actions" onClick={(e) => e.stopPropagation()} onPointerDown={(e) => e.stopPropagation()}>
              <span
                className="vm-icon-button vm-canvas-drag"
                title={t("canvas.addTask")}
                draggable
                onDragStart={(e) => {
                  e.dataTransfer.setData(TASK_DRAG_TYPE, JSON.stringify({ projectId, taskId: task.id }));
                  e.dataTransfer.effectAllowed = "copy";
                }}
              >
                <GripVertical size={14} />
              </span>
              <button
                ref={settingsRef}
                type="button"
                className="vm-icon-button"
                title={t("tasks.settings")}
                aria-label={t("tasks.settings")}
                onClick={openProperties}
              >
                <Settings2 size={14} />
              </button>
              <button
                ref={deleteRef}
                type="button"
                className="vm-icon-button vm-delete"
                title={t("tasks.delete")}
                aria-label={t("tasks.delete")}
                onClick={() => setConfirming(true)}
              >
                <Trash2 size={14} />
              </button>
            </div>
          </div>
          <SectionLine heading={section} />
          <TaskChips task={task} onChange={(patch) => updateTask(projectId, task.id, patch)} />
        </div>
        {properties && (
          <TaskPropertiesPopover
            projectId={projectId}
            taskId={task.id}
            anchor={properties}
            opener={settingsRef.current}
            onClose={() => setProperties(null)}
          />
        )}
        {menu && (
          <TaskItemMenu
            x={menu.x}
            y={menu.y}
            projectId={projectId}
            taskId={task.id}
            onClose={() => setMenu(null)}
            onProperties={() => setProperties(ref.current?.getBoundingClientRect() ?? null)}
          />
        )}
      </div>
      {confirming && (
        <ConfirmDelete
          text={task.text}
          opener={deleteRef.current}
          onCancel={() => setConfirming(false)}
          onConfirm={() => {
            setConfirming(false);
            deleteTask(projectId, task.id);
          }}
        />
      )}
    </>
  );
}
