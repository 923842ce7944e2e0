import { useRef, useState } from "react";
import type { MirrorTask } from "../../store";

export interface TaskTitleProps {
  task: MirrorTask;
  onRename: (text: string) => void;
}

const DOUBLE_CLICK_MS = 350;

/** The task's text; two clicks within 350 ms edit it in place. */
export function TaskTitle({ task, onRename }: TaskTitleProps) {
  const [editing, setEditing] = useState(false);
  const lastClick = useRef(0);
  const cancelled = useRef(false);
  const done = task.status === "done";

  if (editing) {
    const finish = (value: string) => {
      setEditing(false);
      if (!cancelled.current) onRename(value);
    };
    return (
      <textarea
        className="vm-task-edit"
        rows={2}
        autoFocus
        defaultValue={task.text}
        data-testid="task-rename"
        onFocus={(e) => e.currentTarget.select()}
        onClick={(e) => e.stopPropagation()}
        onPointerDown={(e) => e.stopPropagation()}
        onKeyDown={(e) => {
          e.stopPropagation();
          if (e.key === "Enter" && !e.shiftKey) {
            e.preventDefault();
            e.currentTarget.blur();
          } else if (e.key === "Escape") {
            e.preventDefault();
            cancelled.current = true;
            e.currentTarget.blur();
          }
        }}
        onBlur={(e) => finish(e.currentTarget.value)}
      />
    );
  }
  return (
    <div
      className={`vm-task-text${done ? " done" : ""}`}
      title={task.text}
      data-testid="task-text"
      onClick={(e) => {
        const now = e.timeStamp;
        if (now - lastClick.current <= DOUBLE_CLICK_MS) {
          e.stopPropagation();
          cancelled.current = false;
          lastClick.current = 0;
          setEditing(true);
          return;
        }
        lastClick.current = now;
      }}
    >
      {task.text}
    </div>
  );
}
