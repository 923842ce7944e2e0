import { ListChecks, ListFilter, RotateCcw, X } from "lucide-react";
import { useRef, useState } from "react";
import type { AnchorRect } from "../../kit";
import { useT } from "../../shell/i18n";
import type { MirrorTask } from "../../store";
import { FilterPopover } from "./FilterPopover";
import { resetPanelFilters, setPanelFilters } from "./panelFilters";
import { isDefaultFilters, type PanelFilters } from "./shownTasks";
import { putTasksInDocumentOrder } from "./taskActions";

export interface PanelHeaderProps {
  projectId: string;
  tasks: readonly MirrorTask[];
  filters: PanelFilters;
  /** Set on narrow windows, where the panel is a drawer. */
  onCloseDrawer?: () => void;
}

export function PanelHeader({ projectId, tasks, filters, onCloseDrawer }: PanelHeaderProps) {
  const { t } = useT();
  const filterButton = useRef<HTMLButtonElement>(null);
  const [filterAnchor, setFilterAnchor] = useState<AnchorRect | null>(null);
  const done = tasks.filter((task) => task.status === "done").length;
  const nonDefault = !isDefaultFilters(filters);

  return (
    <header className="vm-panel-header">
      <ListChecks size={16} className="vm-panel-icon" aria-hidden />
      <h2>{t("taskPanel.title")}</h2>
      {tasks.length > 0 && (
        <span className="vm-badge" data-testid="panel-count">
          {done}/{tasks.length}
        </span>
      )}
      <div className="vm-panel-tools">
        <button
          type="button"
          className={`vm-text-button${filters.sort === "default" ? " active" : ""}`}
          title={t("taskPanel.manualOrder")}
          onClick={() => {
            setPanelFilters((f) => ({ ...f, sort: "default" }));
            void putTasksInDocumentOrder(projectId, tasks);
          }}
        >
          {t("taskPanel.default")}
        </button>
        {nonDefault && (
          <button
            type="button"
            className="vm-icon-button"
            title={t("taskPanel.resetFilters")}
            aria-label={t("taskPanel.resetFilters")}
            onClick={() => {
              resetPanelFilters();
              void putTasksInDocumentOrder(projectId, tasks);
            }}
          >
            <RotateCcw size={14} />
          </button>
        )}
        <button
          ref={filterButton}
          type="button"
          className={`vm-icon-button${filterAnchor || nonDefault ? " active" : ""}`}
          title={t("taskPanel.filterAndSort")}
          aria-label={t("taskPanel.filterAndSort")}
          data-testid="panel-filter"
          onClick={(e) => setFilterAnchor(filterAnchor ? null : e.currentTarget.getBoundingClientRect())}
        >
          <ListFilter size={15} />
        </button>
        {onCloseDrawer && (
          <button type="button" className="vm-icon-button" title={t("common.close")} aria-label={t("common.close")} onClick={onCloseDrawer}>
            <X size={15} />
          </button>
        )}
      </div>
      {filterAnchor && (
        <FilterPopover anchor={filterAnchor} button={filterButton.current} filters={filters} onClose={() => setFilterAnchor(null)} />
      )}
    </header>
  );
}
