import { useState } from "react";
import { invoke } from "../../bridge";
import { Menu, MenuItem, MenuSeparator, pointAnchor, type AnchorRect } from "../../kit";
import { navigate, projectHref } from "../../shell/routes";
import { MoveTargetList } from "./MoveTargetList";

export interface TaskContextMenuProps {
  x: number;
  y: number;
  projectId: string;
  taskId: string;
  onClose: () => void;
  onGoToTask: (projectId: string, taskId: string) => void;
  onOpenProperties: (anchor: AnchorRect) => void;
}

const logFailure = (what: string) => (e: unknown) => console.error(`[views] ${what} failed`, e);

/** The task menu of the views across projects (fixed English entries). */
export function TaskContextMenu({ x, y, projectId, taskId, onClose, onGoToTask, onOpenProperties }: TaskContextMenuProps) {
  const [choosing, setChoosing] = useState(false);
  return (
    <Menu x={x} y={y} onClose={onClose} testId="task-context-menu">
      {choosing ? (
        <MoveTargetList
          sourceProjectId={projectId}
          emptyText="No projects of the same type"
          onChoose={(toProjectId) => {
            invoke("moveTaskToProject", { fromProjectId: projectId, taskId, toProjectId }).catch(logFailure("moveTaskToProject"));
            onClose();
          }}
        />
      ) : (
        <>
          <MenuItem onSelect={() => setChoosing(true)}>Move to project...</MenuItem>
          <MenuItem
            onSelect={() => {
              onClose();
              invoke("convertTaskToProject", { projectId, taskId })
                .then((id) => id && navigate(projectHref(id)))
                .catch(logFailure("convertTaskToProject"));
            }}
          >
            Convert to project
          </MenuItem>
          <MenuSeparator />
          <MenuItem
            onSelect={() => {
              onClose();
              onGoToTask(projectId, taskId);
            }}
          >
            Go to task
          </MenuItem>
          <MenuItem
            onSelect={() => {
              onOpenProperties(pointAnchor(x, y));
              onClose();
            }}
          >
            Properties
          </MenuItem>
        </>
      )}
    </Menu>
  );
}
