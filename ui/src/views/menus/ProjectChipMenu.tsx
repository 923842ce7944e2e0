import { Menu, MenuItem } from "../../kit";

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
    <Menu x={x} y={y} onClose={onClose} testId="project-chip-menu">
      <MenuItem
        onSelect={() => {
          onFilterByProject(projectId);
          onClose();
        }}
      >
        Filter by project
      </MenuItem>
    </Menu>
  );
}
