import { CalendarDays } from "lucide-react";
import { useState } from "react";
import type { AnchorRect } from "../../kit";
import { useT } from "../../shell/i18n";
import type { MirrorTask, TaskPatch } from "../../store";
import { priorityOptions, statusOptions } from "../colors/options";
import { priorityStyle, statusStyle } from "../colors/taskColors";
import { dueLabel } from "../due/dueLabel";
import { DatePicker } from "../pickers/DatePicker";
import { OptionPicker } from "../pickers/OptionPicker";

export interface TaskChipsProps {
  task: MirrorTask;
  onChange: (patch: TaskPatch) => void;
}

type Open = { kind: "status" | "priority" | "due"; anchor: AnchorRect; button: HTMLElement } | null;

/** Status, priority and due date as chips, each opening its picker. */
export function TaskChips({ task, onChange }: TaskChipsProps) {
  const { t } = useT();
  const [open, setOpen] = useState<Open>(null);
  const toggle = (kind: NonNullable<Open>["kind"], button: HTMLElement) =>
    setOpen(open?.kind === kind ? null : { kind, anchor: button.getBoundingClientRect(), button });
  const status = statusStyle(task.status);
  const due = task.dueDate === null ? null : dueLabel(task.dueDate, task.status === "done");
  const close = () => setOpen(null);

  return (
    <div className="vm-chips" onClick={(e) => e.stopPropagation()}>
      <button
        type="button"
        className={`vm-chip vm-chip-status${open?.kind === "status" ? " open" : ""}`}
        style={{ color: status.color, ["--chip-bg" as string]: status.background }}
        data-testid="chip-status"
        onClick={(e) => toggle("status", e.currentTarget)}
      >
        <span className="vm-dot" style={{ background: status.color }} />
        {t(`status.${task.status}`)}
      </button>
      {task.priority && (
        <button
          type="button"
          className={`vm-chip vm-chip-priority${open?.kind === "priority" ? " open" : ""}`}
          style={{ color: priorityStyle(task.priority).color, background: priorityStyle(task.priority).background }}
          data-testid="chip-priority"
          onClick={(e) => toggle("priority", e.currentTarget)}
        >
          {t(`priority.${task.priority}`)}
        </button>
      )}
      <button
        type="button"
        className={`vm-chip vm-chip-due${due ? "" : " empty"}`}
        style={due ? { color: due.color, fontWeight: due.urgent ? 600 : undefined } : undefined}
        data-testid="chip-due"
        onClick={(e) => toggle("due", e.currentTarget)}
      >
        <CalendarDays size={12} aria-hidden />
        {due ? due.text : t("tasks.dueDate")}
      </button>
      {open?.kind === "status" && (
        <OptionPicker
          anchor={open.anchor}
          options={statusOptions()}
          value={task.status}
          ignore={[open.button]}
          onSelect={(status) => onChange({ status })}
          onClose={close}
        />
      )}
      {open?.kind === "priority" && (
        <OptionPicker
          anchor={open.anchor}
          options={priorityOptions()}
          value={task.priority ?? "medium"}
          ignore={[open.button]}
          onSelect={(priority) => onChange({ priority })}
          onClose={close}
        />
      )}
      {open?.kind === "due" && (
        <DatePicker
          anchor={open.anchor}
          value={task.dueDate}
          clearable
          ignore={[open.button]}
          onSelect={(dueDate) => onChange({ dueDate })}
          onClose={close}
        />
      )}
    </div>
  );
}
