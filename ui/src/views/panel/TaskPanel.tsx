export interface TaskPanelProps {
  projectId: string;
}

/** The shown project's tasks beside the editor. */
export function TaskPanel({ projectId }: TaskPanelProps) {
  return <aside className="task-panel" data-project-id={projectId} />;
}
