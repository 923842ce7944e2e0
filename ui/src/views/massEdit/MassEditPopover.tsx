import { CalendarDays, X } from "lucide-react";
import { useRef, useState } from "react";
import { Popover, type AnchorRect } from "../../kit";
import { useT } from "../../shell/i18n";
import type { TaskPatch } from "../../store";
import { priorityOptions, statusOptions, type ColorOption } from "../colors/options";
import { DatePicker } from "../pickers/DatePicker";

export interface MassEditPopoverProps {
  anchor: AnchorRect;
  count: number;
  /** One change for all the tasks; callers run massUpdateTasks once per project. */
  onApply: (patch: TaskPatch) => void;
  /** `changed` tells whether a change was applied. */
  onClose: (changed: boolean) => void;
}

export function MassEditPopover({ anchor, count, onApply, onClose }: MassEditPopoverProps) {
  const { t, tn } = useT();
  const [datePicker, setDatePicker] = useState<AnchorRect | null>(null);
  const dateButton = useRef<HTMLButtonElement>(null);
  const apply = (patch: TaskPatch) => {
    onApply(patch);
    onClose(true);
  };
  const row = <V extends string>(options: ColorOption<V>[], field: "status" | "priority") => (
    <div className="vm-mass-row">
      {options.map((o) => (
        <button
          key={o.value}
          type="button"
          className="vm-chip"
          style={{ color: o.style.color, background: o.style.background }}
          onClick={() => apply({ [field]: o.value } as TaskPatch)}
        >
          <span className="vm-dot" style={{ background: o.style.color }} />
          {o.label}
        </button>
      ))}
    </div>
  );

  return (
    <Popover
      anchor={anchor}
      onClose={() => onClose(false)}
      minWidth={240}
      holdOutside={datePicker !== null}
      className="vm-mass-edit"
      testId="mass-edit"
    >
      <div className="vm-popover-header">
        <span>{tn("massEdit.editing", count)}</span>
        <button
          type="button"
          className="vm-icon-button"
          title={t("common.close")}
          aria-label={t("common.close")}
          onClick={() => onClose(false)}
        >
          <X size={14} />
        </button>
      </div>
      <h4>{t("filters.status")}</h4>
      {row(statusOptions(), "status")}
      <h4>{t("filters.priority")}</h4>
      {row(priorityOptions(), "priority")}
      <h4>{t("filters.dueDate")}</h4>
      <div className="vm-mass-row">
        <button
          ref={dateButton}
          type="button"
          className="vm-chip neutral"
          onClick={(e) => setDatePicker(datePicker ? null : e.currentTarget.getBoundingClientRect())}
        >
          <CalendarDays size={13} /> {t("massEdit.setDate")}
        </button>
        <button type="button" className="vm-chip neutral" onClick={() => apply({ dueDate: null })}>
          <X size={13} /> {t("massEdit.clear")}
        </button>
      </div>
      {datePicker && (
        <DatePicker
          anchor={datePicker}
          value={null}
          ignore={[dateButton.current]}
          onSelect={(day) => day !== null && apply({ dueDate: day })}
          onClose={() => setDatePicker(null)}
        />
      )}
    </Popover>
  );
}
