import { ArrowRightLeft, FolderInput, Settings2 } from "lucide-react";
import { useState } from "react";
import { Menu, MenuItem, MenuSeparator } from "../../kit";
import { useT } from "../../shell/i18n";
import { navigate, projectHref } from "../../shell/routes";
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
    <Menu x={x} y={y} onClose={onClose} testId="task-item-menu">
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
          <MenuItem icon={<ArrowRightLeft size={14} />} onSelect={() => setChoosing(true)}>
            {t("tasks.moveToProject")}
          </MenuItem>
          <MenuItem
            icon={<FolderInput size={14} />}
            onSelect={() => {
              onClose();
              void convertTaskToProject(projectId, taskId).then((id) => id && navigate(projectHref(id)));
            }}
          >
            {t("tasks.convertToProject")}
          </MenuItem>
          <MenuSeparator />
          <MenuItem
            icon={<Settings2 size={14} />}
            onSelect={() => {
              onClose();
              onProperties();
            }}
          >
            {t("tasks.properties")}
          </MenuItem>
        </>
      )}
    </Menu>
  );
}
