import { Menu } from "lucide-react";
import { useEffect, useState } from "react";
import { useNarrowWindow, useResizableWidth } from "../../kit";
import { useT } from "../../shell/i18n";
import { useStore } from "../../store";
import { Sidebar } from "../sidebar";
import { MainView } from "./MainView";
import { ViewErrorBoundary } from "./ViewErrorBoundary";

/** Sidebar, its resize handle and the main view; in narrow windows the sidebar is a drawer. */
export function AppLayout() {
  const narrow = useNarrowWindow();
  const sidebar = useResizableWidth(261, 160, 420);
  const activeView = useStore((s) => s.activeView);
  const activeProjectId = useStore((s) => s.activeProjectId);
  const [drawerOpen, setDrawerOpen] = useState(false);
  const { t } = useT();

  useEffect(() => setDrawerOpen(false), [activeView, activeProjectId, narrow]);

  const resetKey = `${String(activeView)}:${String(activeProjectId)}`;
  return (
    <div className={`frame${narrow ? " narrow" : ""}${sidebar.dragging ? " resizing" : ""}`} data-testid="frame">
      {narrow ? (
        <>
          <button type="button" className="menu-button" aria-label={t("common.openMenu")} onClick={() => setDrawerOpen(true)}>
            <Menu size={20} />
          </button>
          {drawerOpen && (
            <>
              <div className="drawer-backdrop" onClick={() => setDrawerOpen(false)} />
              <div className="sidebar-drawer">
                <Sidebar />
              </div>
            </>
          )}
        </>
      ) : (
        <div className="sidebar-column" style={{ width: sidebar.width }}>
          <Sidebar />
          <div
            className="resize-handle"
            role="separator"
            aria-orientation="vertical"
            onPointerDown={sidebar.onPointerDown}
            data-testid="sidebar-resize"
          />
        </div>
      )}
      <main className="main-view">
        <ViewErrorBoundary resetKey={resetKey}>
          <MainView />
        </ViewErrorBoundary>
      </main>
    </div>
  );
}
