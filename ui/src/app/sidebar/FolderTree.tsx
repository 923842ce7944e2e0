import { DndContext, DragOverlay } from "@dnd-kit/core";
import { useMemo, useRef, useState, type MouseEvent } from "react";
import type { AnchorRect } from "../../kit";
import { storeActions } from "../../shell/actions";
import { navigate, projectHref } from "../../shell/routes";
import { getStoreMirror, useStore, type MirrorFolder, type MirrorProject, type TaskPatch } from "../../store";
import { MassEditPopover } from "../../views";
import { buildFolderTree, type FolderNode } from "./folderTree";
import { FolderMenu, ProjectMenu } from "./TreeMenus";
import { FolderRow, ProjectRow, type RowDropState } from "./TreeRows";
import { useTreeDrag } from "./useTreeDrag";

/** One massUpdateTasks per project, over all of that project's tasks. */
function applyMassEdit(projectIds: readonly string[], patch: TaskPatch): void {
  const { projects } = getStoreMirror().state;
  for (const id of projectIds) {
    const project = projects.find((p) => p.id === id);
    if (project?.tasks.length)
      void storeActions.massUpdateTasks(
        id,
        project.tasks.map((t) => t.id),
        patch,
      );
  }
}

type OpenMenu = { kind: "folder" | "project"; id: string; x: number; y: number } | null;

/** The folders and (non-daily) projects, arranged by drag and drop. */
export function FolderTree() {
  const folders = useStore((s) => s.folders);
  const allProjects = useStore((s) => s.projects);
  const activeProjectId = useStore((s) => s.activeProjectId);
  const activeView = useStore((s) => s.activeView);
  const container = useRef<HTMLDivElement>(null);
  const drag = useTreeDrag(container);
  const [menu, setMenu] = useState<OpenMenu>(null);
  const [massEdit, setMassEdit] = useState<{ anchor: AnchorRect; projectIds: string[]; count: number } | null>(null);
  const onMassEdit = (anchor: AnchorRect, projectIds: string[], count: number) => setMassEdit({ anchor, projectIds, count });

  const projects = useMemo(() => allProjects.filter((p) => !p.dateKey), [allProjects]);
  const tree = useMemo(() => buildFolderTree(folders), [folders]);
  const byFolder = useMemo(() => {
    const map = new Map<string | null, MirrorProject[]>();
    for (const p of projects) {
      const key = p.folderId ?? null;
      map.set(key, [...(map.get(key) ?? []), p]);
    }
    return map;
  }, [projects]);

  const dropOf = (id: string): RowDropState => ({
    zone: drag.intent?.targetId === id ? drag.intent.zone : null,
    dragging: drag.activeId === id,
  });
  const openMenu = (kind: "folder" | "project", id: string) => (e: MouseEvent) => {
    e.preventDefault();
    setMenu({ kind, id, x: e.clientX, y: e.clientY });
  };

  const projectRow = (p: MirrorProject) => (
    <ProjectRow
      key={p.id}
      project={p}
      active={p.id === activeProjectId && activeView === "project"}
      drop={dropOf(p.id)}
      onOpen={() => navigate(projectHref(p.id))}
      onMenu={openMenu("project", p.id)}
    />
  );

  const folderBlock = (node: FolderNode<MirrorFolder>) => {
    const f = node.folder;
    const direct = byFolder.get(f.id) ?? [];
    const total = direct.reduce((n, p) => n + p.tasks.length, 0);
    const done = direct.reduce((n, p) => n + p.tasks.filter((t) => t.status === "done").length, 0);
    return (
      <div key={f.id} className="tree-folder" role="group">
        <FolderRow
          folder={f}
          directProjects={direct.length}
          done={done}
          total={total}
          drop={dropOf(f.id)}
          onToggle={() => void storeActions.toggleFolder(f.id)}
          onMenu={openMenu("folder", f.id)}
        />
        {f.isOpen && (
          <div className={`tree-children${node.children.length + direct.length === 0 ? " empty" : ""}`}>
            {node.children.map(folderBlock)}
            {direct.map(projectRow)}
          </div>
        )}
      </div>
    );
  };

  const dragged = drag.activeId;
  const draggedFolder = dragged ? folders.find((f) => f.id === dragged) : undefined;
  const draggedProject = dragged && !draggedFolder ? projects.find((p) => p.id === dragged) : undefined;
  return (
    <DndContext
      sensors={drag.sensors}
      onDragStart={drag.onDragStart}
      onDragMove={drag.onDragMove}
      onDragEnd={drag.onDragEnd}
      onDragCancel={drag.onDragCancel}
    >
      <div className="tree" ref={container} role="tree" data-testid="folder-tree">
        {tree.map(folderBlock)}
        <div className="tree-root" data-testid="tree-root">
          {(byFolder.get(null) ?? []).map(projectRow)}
        </div>
      </div>
      <DragOverlay dropAnimation={null}>
        {draggedFolder || draggedProject ? (
          <div className="drag-preview">
            <span className="tree-name">{(draggedFolder ?? draggedProject)!.name}</span>
          </div>
        ) : null}
      </DragOverlay>
      {menu?.kind === "folder" && (
        <FolderMenu folderId={menu.id} x={menu.x} y={menu.y} onClose={() => setMenu(null)} onMassEdit={onMassEdit} />
      )}
      {menu?.kind === "project" && (
        <ProjectMenu projectId={menu.id} x={menu.x} y={menu.y} onClose={() => setMenu(null)} onMassEdit={onMassEdit} />
      )}
      {massEdit && (
        <MassEditPopover
          anchor={massEdit.anchor}
          count={massEdit.count}
          onApply={(patch) => applyMassEdit(massEdit.projectIds, patch)}
          onClose={() => setMassEdit(null)}
        />
      )}
    </DndContext>
  );
}
