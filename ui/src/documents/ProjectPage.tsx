export interface ProjectPageProps {
  projectId: string;
}

/** The open text project's document (the editor); the frame places the task panel beside it. */
export function ProjectPage({ projectId }: ProjectPageProps) {
  return <section className="project-page" data-project-id={projectId} />;
}
