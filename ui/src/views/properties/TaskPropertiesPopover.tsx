import { AtSign, Calendar, Clock, Link, X } from "lucide-react";
import { useState } from "react";
import { Popover, type AnchorRect } from "../../kit";
import { useT } from "../../shell/i18n";
import { absoluteLink, navigate, projectHref, taskHref } from "../../shell/routes";
import { formatDate, formatTime, userTimeZone } from "../../shell/time";
import { getStoreMirror, type TaskPatch } from "../../store";
import { priorityOptions, statusOptions } from "../colors/options";
import { DatePicker } from "../pickers/DatePicker";
import { SegmentedChoice } from "../pickers/SegmentedChoice";
import { Switch } from "../pickers/Switch";
import { TimePicker } from "../pickers/TimePicker";
import { dueClock, pickDay, pickTime, switchExactTime } from "./dueEdits";
import { useBacklinks } from "./useBacklinks";
import { useTask } from "./useTask";

export interface TaskPropertiesPopoverProps {
  projectId: string;
  taskId: string;
  anchor: AnchorRect;
  /** The button that opened it: pressing it again toggles rather than closing and reopening. */
  opener?: HTMLElement | null;
  onClose: () => void;
}

const two = (n: number) => String(n).padStart(2, "0");

/** Everything about one task, changed in place through updateTaskDetails. */
export function TaskPropertiesPopover({ projectId, taskId, anchor, opener, onClose }: TaskPropertiesPopoverProps) {
  const { t } = useT();
  const task = useTask(projectId, taskId);
  const backlinks = useBacklinks(taskId);
  const [picker, setPicker] = useState<{ kind: "date" | "time"; anchor: AnchorRect; button: HTMLElement } | null>(null);
  if (!task) return null;
  const zone = userTimeZone();
  const update = (patch: TaskPatch | null) => {
    if (patch) void getStoreMirror().updateTaskDetails(projectId, taskId, patch).catch(logFailure);
  };
  const toggle = (kind: "date" | "time", button: HTMLElement) =>
    setPicker(picker?.kind === kind ? null : { kind, anchor: button.getBoundingClientRect(), button });
  const overdue = task.dueDate !== null && task.dueDate < Date.now() && task.status !== "done";
  const clock = dueClock(task, zone);

  return (
    <Popover
      anchor={anchor}
      onClose={onClose}
      placement="above"
      width={264}
      ignore={[opener]}
      className="vm-properties"
      testId="task-properties"
    >
      <button type="button" className="vm-icon-button vm-close" title={t("common.close")} aria-label={t("common.close")} onClick={onClose}>
        <X size={14} />
      </button>
      <section>
        <h4>{t("taskSettings.created")}</h4>
        <div className="vm-field-row">
          <span className="vm-field">
            <Calendar size={13} /> {formatDate(task.createdAt)}
          </span>
          <span className="vm-field">
            <Clock size={13} /> {formatTime(task.createdAt)}
          </span>
        </div>
      </section>
      <section>
        <div className="vm-caption-row">
          <h4>{t("taskSettings.dueDate")}</h4>
          <label className="vm-switch-label">
            <h4>{t("taskSettings.exactTime")}</h4>
            <Switch
              checked={task.dueHasTime === true}
              label={t("taskSettings.exactTime")}
              onChange={(on) => update(switchExactTime(task, on, zone))}
            />
          </label>
        </div>
        <div className="vm-field-row">
          <button
            type="button"
            className={`vm-field vm-field-button${task.dueDate === null ? " muted" : ""}`}
            style={overdue ? { color: "#ef4444" } : undefined}
            data-testid="properties-date"
            onClick={(e) => toggle("date", e.currentTarget)}
          >
            <Calendar size={13} /> {task.dueDate === null ? t("taskSettings.notSet") : formatDate(task.dueDate)}
          </button>
          {task.dueHasTime === true && (
            <button
              type="button"
              className="vm-field vm-field-button"
              disabled={task.dueDate === null}
              data-testid="properties-time"
              onClick={(e) => toggle("time", e.currentTarget)}
            >
              <Clock size={13} /> {`${two(clock.hour)}:${two(clock.minute)}`}
            </button>
          )}
        </div>
      </section>
      <section>
        <h4>{t("filters.status")}</h4>
        <SegmentedChoice
          options={statusOptions()}
          value={task.status}
          label={t("filters.status")}
          onChange={(status) => update({ status })}
        />
      </section>
      <section>
        <h4>{t("filters.priority")}</h4>
        <SegmentedChoice
          options={priorityOptions()}
          value={task.priority ?? "medium"}
          label={t("filters.priority")}
          onChange={(priority) => update({ priority })}
        />
      </section>
      <section>
        <h4>{t("mentions.backlinksTitle")}</h4>
        {backlinks.length === 0 ? (
          <p className="vm-muted-line">{t("mentions.backlinksEmpty")}</p>
        ) : (
          backlinks.map((link) => (
            <button
              key={link.projectId}
              type="button"
              className="vm-menu-row"
              onClick={() => {
                navigate(projectHref(link.projectId));
                onClose();
              }}
            >
              <AtSign size={13} /> <span className="vm-ellipsis">{link.projectName}</span>
              {link.count > 1 && <span className="vm-count">{link.count}</span>}
            </button>
          ))
        )}
      </section>
      <section>
        <button
          type="button"
          className="vm-menu-row"
          onClick={() => void navigator.clipboard?.writeText(absoluteLink(taskHref(projectId, taskId))).catch(() => undefined)}
        >
          <Link size={13} /> {t("common.copyLink")}
        </button>
      </section>
      {picker?.kind === "date" && (
        <DatePicker
          anchor={picker.anchor}
          value={task.dueDate}
          clearable
          ignore={[picker.button]}
          onSelect={(day) => update(pickDay(task, day, zone))}
          onClose={() => setPicker(null)}
        />
      )}
      {picker?.kind === "time" && (
        <TimePicker
          anchor={picker.anchor}
          hour={clock.hour}
          minute={clock.minute}
          ignore={[picker.button]}
          onSelect={(h, m) => update(pickTime(task, h, m, zone))}
          onClose={() => setPicker(null)}
        />
      )}
    </Popover>
  );
}

function logFailure(e: unknown) {
  console.error("[views] task change failed", e);
}
