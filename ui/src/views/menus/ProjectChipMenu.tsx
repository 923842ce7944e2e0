import { MenuShell } from "./MenuShell";

export interface ProjectChipMenuProps {
  x: number;
  y: number;
  projectId: string;
  onClose: () => void;
  onFilterByProject?: (projectId: string) => void;
}

/** The menu of a project chip in task lists; shown only when filtering by project is possible. */
export function ProjectChipMenu({ x, y, projectId, onClose, onFilterByProject }: ProjectChipMenuProps) {
  if (!onFilterByProject) return null;
  return (
    <MenuShell x={x} y={y} onClose={onClose} testId="project-chip-menu">
      <button
        type="button"
        role="menuitem"
        className="vm-menu-row"
        onClick={() => {
          onFilterByProject(projectId);
          onClose();
        }}
      >
        Filter by project
      </button>
    </MenuShell>
  );
}
