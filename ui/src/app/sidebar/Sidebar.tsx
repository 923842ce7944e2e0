import { CalendarDays, FolderPlus, LayoutGrid, ListChecks, Search, Settings, Split, Trash2 } from "lucide-react";
import type { ReactNode } from "react";
import { useT } from "../../shell/i18n";
import { openSettings } from "../../shell/navigation";
import { allTasksHref, dailyHref, dashboardHref, decomposeHref, navigate, trashHref } from "../../shell/routes";
import { todayKey } from "../../shell/time";
import { useStore } from "../../store";
import { openSearchPalette } from "../search/searchPaletteState";
import { FolderTree } from "./FolderTree";
import { openNewFolderDialog, openNewProjectDialog } from "./sidebarDialogs";
import { useDecomposeCount } from "./useDecomposeCount";
import { useKeepActiveVisible } from "./useKeepActiveVisible";

interface NavButtonProps {
  icon: ReactNode;
  label: string;
  active?: boolean;
  onClick: () => void;
  tour?: string;
  trailing?: ReactNode;
  testId?: string;
}

function NavButton({ icon, label, active, onClick, tour, trailing, testId }: NavButtonProps) {
  return (
    <button
      type="button"
      className={`nav-button${active ? " active" : ""}`}
      aria-current={active ? "page" : undefined}
      data-tour={tour}
      data-testid={testId}
      onClick={onClick}
    >
      <span className="nav-icon">{icon}</span>
      <span className="nav-label">{label}</span>
      {trailing}
    </button>
  );
}

/** The left column: navigation, create buttons, the tree, trash and settings. */
export function Sidebar() {
  const { t } = useT();
  const activeView = useStore((s) => s.activeView);
  const timezone = useStore((s) => s.timezone);
  const trashCount = useStore((s) => s.trashedProjects.length + s.trashedFolders.length);
  const decomposeCount = useDecomposeCount();
  useKeepActiveVisible();

  return (
    <nav className="sidebar" aria-label="Sidebar" data-testid="sidebar">
      <div className="sidebar-brand">
        <img src="/favicon.svg" alt="" width={22} height={22} />
        <span>Velmora</span>
      </div>
      <div className="sidebar-nav">
        <NavButton
          icon={<LayoutGrid size={16} />}
          label={t("nav.dashboard")}
          active={activeView === "dashboard"}
          tour="dashboard"
          onClick={() => navigate(dashboardHref())}
        />
        <NavButton
          icon={<ListChecks size={16} />}
          label={t("nav.allTasks")}
          active={activeView === "allTasks"}
          tour="all-tasks"
          onClick={() => navigate(allTasksHref())}
        />
        <NavButton
          icon={<CalendarDays size={16} />}
          label={t("daily.navLabel")}
          tour="today"
          onClick={() => {
            const key = todayKey(typeof timezone === "string" ? timezone : "") ?? todayKey("");
            if (key) navigate(dailyHref(key));
          }}
        />
        <NavButton
          icon={<Split size={16} />}
          label={t("nav.decompose")}
          active={activeView === "decompose"}
          tour="decompose"
          onClick={() => navigate(decomposeHref())}
          trailing={decomposeCount > 0 ? <span className="nav-muted">({decomposeCount})</span> : null}
        />
      </div>
      <div className="sidebar-create">
        <button type="button" className="dashed-button wide" data-tour="new-project" onClick={() => openNewProjectDialog(null)}>
          {t("nav.newProject")}
        </button>
        <button
          type="button"
          className="dashed-button square"
          title={t("nav.newFolder")}
          aria-label={t("nav.newFolder")}
          onClick={() => openNewFolderDialog(null)}
        >
          <FolderPlus size={15} />
        </button>
        <button
          type="button"
          className="dashed-button square"
          title={t("nav.search")}
          aria-label={t("nav.search")}
          data-tour="search"
          onClick={openSearchPalette}
        >
          <Search size={15} />
        </button>
      </div>
      <div className="sidebar-separator" />
      <FolderTree />
      <div className="sidebar-footer">
        <NavButton
          icon={<Trash2 size={16} />}
          label={t("nav.trash")}
          active={activeView === "trash"}
          testId="trash-button"
          onClick={() => navigate(trashHref())}
          trailing={
            trashCount > 0 ? (
              <span className="nav-count" data-testid="trash-count">
                {trashCount}
              </span>
            ) : null
          }
        />
        <NavButton icon={<Settings size={16} />} label={t("nav.settings")} onClick={openSettings} />
      </div>
    </nav>
  );
}
