import { ArrowRightLeft, FolderInput, Settings2 } from "lucide-react";
import { useState } from "react";
import { useT } from "../../shell/i18n";
import { navigate, projectHref } from "../../shell/routes";
import { MenuItem } from "../menus/MenuItem";
import { MenuShell } from "../menus/MenuShell";
import { MoveTargetList } from "../menus/MoveTargetList";
import { convertTaskToProject, moveTaskToProject } from "./taskActions";

export interface TaskItemMenuProps {
  x: number;
  y: number;
  projectId: string;
  taskId: string;
  onClose: () => void;
  onProperties: () => void;
}

/** The panel card's own menu: moves through the open editor so its document stays in step. */
export function TaskItemMenu({ x, y, projectId, taskId, onClose, onProperties }: TaskItemMenuProps) {
  const { t } = useT();
  const [choosing, setChoosing] = useState(false);
  return (
    <MenuShell x={x} y={y} onClose={onClose} testId="task-item-menu">
      {choosing ? (
        <MoveTargetList
          sourceProjectId={projectId}
          emptyText={t("tasks.noSameTypeProjects")}
          onChoose={(target) => {
            onClose();
            moveTaskToProject(projectId, taskId, target);
          }}
        />
      ) : (
        <>
          <MenuItem onSelect={() => setChoosing(true)}>
            <ArrowRightLeft size={14} /> {t("tasks.moveToProject")}
          </MenuItem>
          <MenuItem
            onSelect={() => {
              onClose();
              void convertTaskToProject(projectId, taskId).then((id) => id && navigate(projectHref(id)));
            }}
          >
            <FolderInput size={14} /> {t("tasks.convertToProject")}
          </MenuItem>
          <div className="vm-menu-rule" role="separator" />
          <MenuItem
            onSelect={() => {
              onClose();
              onProperties();
            }}
          >
            <Settings2 size={14} /> {t("tasks.properties")}
          </MenuItem>
        </>
      )}
    </MenuShell>
  );
}
