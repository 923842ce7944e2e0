import { useStore } from "../../store";
import { sameKindTargets } from "./sameKindTargets";

export interface MoveTargetListProps {
  sourceProjectId: string;
  emptyText: string;
  onChoose: (targetId: string) => void;
}

export function MoveTargetList({ sourceProjectId, emptyText, onChoose }: MoveTargetListProps) {
  const projects = useStore((s) => s.projects);
  const folders = useStore((s) => s.folders);
  const targets = sameKindTargets(projects, folders, sourceProjectId);
  if (targets.length === 0) return <p className="vm-muted-line">{emptyText}</p>;
  return (
    <div className="vm-move-list" data-testid="move-targets">
      {targets.map((target) => (
        <button key={target.id} type="button" role="menuitem" className="vm-menu-row vm-menu-stack" onClick={() => onChoose(target.id)}>
          <span className="vm-ellipsis">{target.name}</span>
          {target.folderName && <span className="vm-menu-sub vm-ellipsis">{target.folderName}</span>}
        </button>
      ))}
    </div>
  );
}
