import { ArrowRightLeft, FolderInput, Settings2 } from "lucide-react";
import { useState } from "react";
import { useT } from "../../shell/i18n";
import { navigate, projectHref } from "../../shell/routes";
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
          <button type="button" role="menuitem" className="vm-menu-row" onClick={() => setChoosing(true)}>
            <ArrowRightLeft size={14} /> {t("tasks.moveToProject")}
          </button>
          <button
            type="button"
            role="menuitem"
            className="vm-menu-row"
            onClick={() => {
              onClose();
              void convertTaskToProject(projectId, taskId).then((id) => id && navigate(projectHref(id)));
            }}
          >
            <FolderInput size={14} /> {t("tasks.convertToProject")}
          </button>
          <div className="vm-menu-rule" role="separator" />
          <button
            type="button"
            role="menuitem"
            className="vm-menu-row"
            onClick={() => {
              onClose();
              onProperties();
            }}
          >
            <Settings2 size={14} /> {t("tasks.properties")}
          </button>
        </>
      )}
    </MenuShell>
  );
}
