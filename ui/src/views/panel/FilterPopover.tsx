import { Popover, type AnchorRect } from "../../kit";
import { useT } from "../../shell/i18n";
import type { TaskPriority, TaskStatus } from "../../store";
import { priorityOptions, statusOptions, type ColorOption } from "../colors/options";
import { setPanelFilters } from "./panelFilters";
import type { PanelFilters, PanelSort } from "./shownTasks";

export interface FilterPopoverProps {
  anchor: AnchorRect;
  button: HTMLElement | null;
  filters: PanelFilters;
  onClose: () => void;
}

const WIDTH = 210;
const SORTS: PanelSort[] = ["default", "dueDate", "priority", "status"];

function toggled<V>(list: readonly V[], value: V): V[] {
  return list.includes(value) ? list.filter((v) => v !== value) : [...list, value];
}

/** Status and priority toggles and the sort; changes apply at once and it stays open. */
export function FilterPopover({ anchor, button, filters, onClose }: FilterPopoverProps) {
  const { t } = useT();
  // Right-aligned to the button.
  const aligned = { top: anchor.top, bottom: anchor.bottom, right: anchor.right, left: anchor.right - WIDTH };
  const rows = <V extends string>(options: ColorOption<V>[], selected: readonly V[], change: (v: V) => void) =>
    options.map((o) => {
      const on = selected.includes(o.value);
      return (
        <button
          key={o.value}
          type="button"
          role="menuitemcheckbox"
          aria-checked={on}
          className="vm-menu-row vm-filter-row"
          onClick={() => change(o.value)}
        >
          <span className={`vm-filter-box${on ? " on" : ""}`} style={on ? { borderColor: o.style.color } : undefined}>
            {on && <span className="vm-filter-dot" style={{ background: o.style.color }} />}
          </span>
          <span style={on ? { color: o.style.color, fontWeight: 600 } : undefined}>{o.label}</span>
        </button>
      );
    });
  return (
    <Popover anchor={aligned} onClose={onClose} width={WIDTH} ignore={[button]} className="vm-filter-popover" testId="filter-popover">
      <h4 className="vm-filter-title">{t("filters.filter")}</h4>
      <h4>{t("filters.status")}</h4>
      {rows(statusOptions(), filters.statuses, (v: TaskStatus) => setPanelFilters((f) => ({ ...f, statuses: toggled(f.statuses, v) })))}
      <h4>{t("filters.priority")}</h4>
      {rows(priorityOptions(["high", "medium", "low"]), filters.priorities, (v: TaskPriority) =>
        setPanelFilters((f) => ({ ...f, priorities: toggled(f.priorities, v) })),
      )}
      <div className="vm-menu-rule" />
      <h4>{t("filters.sort")}</h4>
      {SORTS.map((sort) => (
        <button
          key={sort}
          type="button"
          role="menuitemradio"
          aria-checked={filters.sort === sort}
          className="vm-menu-row vm-filter-row"
          onClick={() => setPanelFilters((f) => ({ ...f, sort }))}
        >
          <span className={`vm-radio${filters.sort === sort ? " on" : ""}`} />
          {t(`sort.${sort}`)}
        </button>
      ))}
    </Popover>
  );
}
