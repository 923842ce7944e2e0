import { ListChecks } from "lucide-react";
import { useEffect, useMemo, useState, type CSSProperties } from "react";
import { useNarrowWindow as useNarrow } from "../../kit";
import { useT } from "../../shell/i18n";
import { editorFor, onTaskFocus, useStore } from "../../store";
import { statusColorProperties } from "../colors/taskColors";
import "./panel.css";
import { PanelEmpty } from "./PanelEmpty";
import { usePanelFilters } from "./panelFilters";
import { PanelHeader } from "./PanelHeader";
import { shownTasks } from "./shownTasks";
import { TaskList } from "./TaskList";
import { usePanelWidth } from "./usePanelWidth";
import { useSectionMap } from "./useSectionMap";

export interface TaskPanelProps {
  projectId: string;
  /** Narrow windows: whether the drawer is open; the frame also opens it on a click on a highlight. */
  drawerOpen: boolean;
  onDrawerOpenChange(open: boolean): void;
}

/** The shown project's tasks: beside the editor on wide windows, a drawer from the bottom on narrow ones. */
export function TaskPanel({ projectId, drawerOpen, onDrawerOpenChange: setDrawerOpen }: TaskPanelProps) {
  const { t } = useT();
  const narrow = useNarrow();
  const collapsed = useStore((s) => s.taskPanelCollapsed === true);
  const project = useStore((s) => s.projects.find((p) => p.id === projectId));
  const showContext = useStore((s) => s.showTaskContext === true);
  const colorProperties = useStore((s) => s.projects.find((p) => p.id === projectId)?.statusColors);
  const properties = useMemo(() => statusColorProperties(colorProperties), [colorProperties]);
  const [activeTaskId, setActiveTaskId] = useState<string | null>(null);
  const filters = usePanelFilters(narrow || !collapsed);
  const sections = useSectionMap(projectId, showContext);
  const { width, dragging: resizing, onPointerDown } = usePanelWidth();

  // The caret entering a highlight only marks its task; the drawer opens on a click (the frame's business).
  useEffect(
    () =>
      onTaskFocus((focusedProject, taskId) => {
        if (focusedProject === projectId) setActiveTaskId(taskId);
      }),
    [projectId],
  );

  const tasks = project?.tasks ?? [];
  const shown = useMemo(() => shownTasks(tasks, filters), [tasks, filters]);
  const activate = (taskId: string) => {
    setActiveTaskId(taskId);
    editorFor(projectId)?.revealTask(taskId);
  };

  const body = (
    <div className="vm-panel-body">
      {tasks.length === 0 || shown.length === 0 ? (
        <PanelEmpty filtered={tasks.length > 0} />
      ) : (
        <TaskList
          projectId={projectId}
          allTasks={tasks}
          shown={shown}
          dragEnabled={filters.sort === "default"}
          activeTaskId={activeTaskId}
          sections={showContext ? sections : {}}
          onActivate={activate}
        />
      )}
    </div>
  );

  if (narrow) {
    const done = tasks.filter((task) => task.status === "done").length;
    return (
      <div className="vm-panel-narrow" style={properties as CSSProperties}>
        {tasks.length > 0 && !drawerOpen && (
          <button type="button" className="vm-panel-fab" data-testid="panel-fab" onClick={() => setDrawerOpen(true)}>
            <ListChecks size={16} aria-hidden /> {t("tasks.mobileButton", { done, total: tasks.length })}
          </button>
        )}
        {drawerOpen && (
          <>
            <div className="vm-drawer-backdrop" onMouseDown={() => setDrawerOpen(false)} />
            <aside
              className="vm-task-panel vm-drawer"
              data-testid="task-panel"
              data-project-id={projectId}
              aria-label={t("taskPanel.title")}
            >
              <PanelHeader projectId={projectId} tasks={tasks} filters={filters} onCloseDrawer={() => setDrawerOpen(false)} />
              {body}
            </aside>
          </>
        )}
      </div>
    );
  }

  // The editor page draws the show/hide button at its top right.
  if (collapsed) return null;

  return (
    <aside
      className={`vm-task-panel${resizing ? " resizing" : ""}`}
      style={{ ...(properties as CSSProperties), width }}
      data-testid="task-panel"
      data-project-id={projectId}
      aria-label={t("taskPanel.title")}
    >
      <div className="vm-resize-handle" onPointerDown={onPointerDown} role="separator" aria-orientation="vertical" />
      <PanelHeader projectId={projectId} tasks={tasks} filters={filters} />
      {body}
    </aside>
  );
}
