import { useCallback, useEffect, useState } from "react";
import { ProjectPage } from "../../documents";
import { useNarrowWindow } from "../../kit";
import { useStore } from "../../store";
import { MassEditPopover, TaskPanel } from "../../views";
import { EmptyState } from "./EmptyState";
import { ViewPlaceholder } from "./ViewPlaceholder";

/** The view chosen by `activeView`; a text project shows its page with the task panel beside it. */
export function MainView() {
  const activeView = useStore((s) => s.activeView);
  const hasProjects = useStore((s) => s.projects.length > 0);
  const active = useStore((s) => s.projects.find((p) => p.id === s.activeProjectId));

  switch (activeView) {
    case "dashboard":
      return <ViewPlaceholder titleKey="nav.dashboard" view="dashboard" />;
    case "allTasks":
      return <ViewPlaceholder titleKey="nav.allTasks" view="allTasks" />;
    case "trash":
      return <ViewPlaceholder titleKey="trash.title" view="trash" />;
    case "decompose":
      return <ViewPlaceholder titleKey="decompose.title" view="decompose" />;
    default:
      break;
  }
  if (!hasProjects) return <EmptyState />;
  if (!active) return <div className="main-blank" />;
  if (active.kind === "canvas") return <ViewPlaceholder title={active.name} view="canvas" />;
  return <TextProjectView key={active.id} projectId={active.id} />;
}

/** The page and its task panel; on narrow windows the panel's drawer opens on a click on a highlight. */
function TextProjectView({ projectId }: { projectId: string }) {
  const narrow = useNarrowWindow();
  const [drawerOpen, setDrawerOpen] = useState(false);
  useEffect(() => {
    if (!narrow) setDrawerOpen(false);
  }, [narrow]);
  const onTaskClick = useCallback(() => {
    if (narrow) setDrawerOpen(true);
  }, [narrow]);
  return (
    <div className="project-row" data-testid="project-view">
      <div className="project-row-page">
        <ProjectPage projectId={projectId} massEdit={MassEditPopover} onTaskClick={onTaskClick} />
      </div>
      <TaskPanel projectId={projectId} drawerOpen={drawerOpen} onDrawerOpenChange={setDrawerOpen} />
    </div>
  );
}
