import { DndContext, DragOverlay } from "@dnd-kit/core";
import { defaultRangeExtractor, useVirtualizer, type Range, type Virtualizer } from "@tanstack/react-virtual";
import { useCallback, useEffect, useMemo, useRef, useState, type MouseEvent } from "react";
import type { AnchorRect } from "../../kit";
import { storeActions } from "../../shell/actions";
import { navigate, projectHref } from "../../shell/routes";
import { getStoreMirror, projectTaskCounts, useStore, type MirrorFolder, type MirrorProject, type TaskPatch } from "../../store";
import { MassEditPopover } from "../../views";
import { FolderMenu, ProjectMenu } from "./TreeMenus";
import { flattenTree, type TreeItem } from "./treeItems";
import { FolderRow, ProjectRow, type RowDropState } from "./TreeRows";
import { useTreeDrag } from "./useTreeDrag";
import { useTreeFocus } from "./useTreeFocus";

/** One massUpdateTasks per project, over all of that project's tasks. */
async function applyMassEdit(projectIds: readonly string[], patch: TaskPatch): Promise<void> {
  const ids = new Set(projectIds);
  const mirror = getStoreMirror();
  await mirror.whenTasksLoaded();
  for (const project of mirror.state.projects) {
    if (ids.has(project.id) && project.tasks.length)
      void storeActions.massUpdateTasks(
        project.id,
        project.tasks.map((t) => t.id),
        patch,
      );
  }
}

type OpenMenu = { kind: "folder" | "project"; id: string; x: number; y: number } | null;
type Item = TreeItem<MirrorFolder, MirrorProject>;

/** Estimated row height before a row is measured; long project names wrap to more. */
const ROW_HEIGHT = 30;
const EMPTY_HEIGHT = 28;
/** Each level of nesting: the guide's 15 px offset, its 1 px line and 6 px of padding. */
const INDENT = 22;

/**
 * The folders and (non-daily) projects, arranged by drag and drop. The tree
 * is drawn as one flat list of which only the rows in and near the visible
 * part are in the page, so a library of any size opens at once.
 */
export function FolderTree() {
  const folders = useStore((s) => s.folders);
  const allProjects = useStore((s) => s.projects);
  const activeProjectId = useStore((s) => s.activeProjectId);
  const activeView = useStore((s) => s.activeView);
  const scroller = useRef<HTMLDivElement>(null);
  const container = useRef<HTMLDivElement>(null);
  const drag = useTreeDrag(container);
  const [menu, setMenu] = useState<OpenMenu>(null);
  const [massEdit, setMassEdit] = useState<{ anchor: AnchorRect; projectIds: string[]; count: number } | null>(null);
  const onMassEdit = (anchor: AnchorRect, projectIds: string[], count: number) => setMassEdit({ anchor, projectIds, count });

  const projects = useMemo(() => allProjects.filter((p) => !p.dateKey), [allProjects]);
  const items = useMemo(() => flattenTree(folders, projects, projectTaskCounts), [folders, projects]);
  const activeId = activeView === "project" && typeof activeProjectId === "string" ? activeProjectId : null;

  const virtualizerRef = useRef<Virtualizer<HTMLDivElement, Element> | null>(null);
  const scrollToIndex = useCallback((index: number) => virtualizerRef.current?.scrollToIndex(index, { align: "auto" }), []);
  const focus = useTreeFocus(items, activeId, container, scrollToIndex);

  // Rows drawn wherever the list is scrolled: the keyboard's tab stop and the
  // row being dragged, whose elements the focus and the drag hang on.
  const draggedIndex = drag.activeId === null ? -1 : items.findIndex((item) => item.id === drag.activeId);
  const pinnedKey = [...focus.pinned, draggedIndex].filter((i) => i >= 0).join(",");
  const rangeExtractor = useMemo(() => {
    const pinned = pinnedKey ? pinnedKey.split(",").map(Number) : [];
    return (range: Range) => {
      const drawn = defaultRangeExtractor(range);
      const extra = pinned.filter((i) => i < range.count && !drawn.includes(i));
      return extra.length ? [...new Set([...drawn, ...extra])].sort((a, b) => a - b) : drawn;
    };
  }, [pinnedKey]);
  const virtualizer = useVirtualizer({
    count: items.length,
    getScrollElement: () => scroller.current,
    estimateSize: (i) => (items[i]?.kind === "empty" ? EMPTY_HEIGHT : ROW_HEIGHT),
    getItemKey: (i) => items[i]!.id,
    overscan: 8,
    rangeExtractor,
  });
  virtualizerRef.current = virtualizer;

  useRevealActive(items, activeId, scrollToIndex);

  const dropOf = (id: string): RowDropState => ({
    zone: drag.intent?.targetId === id ? drag.intent.zone : null,
    dragging: drag.activeId === id,
  });
  const openMenu = (kind: "folder" | "project", id: string) => (e: MouseEvent) => {
    e.preventDefault();
    setMenu({ kind, id, x: e.clientX, y: e.clientY });
  };

  const row = (item: Item) => {
    if (item.kind === "empty") return null;
    const level = item.depth + 1;
    const tabIndex = item.id === focus.tabId ? 0 : -1;
    if (item.kind === "folder") {
      const f = item.folder;
      return (
        <FolderRow
          folder={f}
          level={level}
          tabIndex={tabIndex}
          directProjects={item.directProjects}
          done={item.done}
          total={item.total}
          drop={dropOf(f.id)}
          onToggle={() => void storeActions.toggleFolder(f.id)}
          onMenu={openMenu("folder", f.id)}
        />
      );
    }
    const p = item.project;
    return (
      <ProjectRow
        project={p}
        level={level}
        tabIndex={tabIndex}
        active={p.id === activeId}
        drop={dropOf(p.id)}
        onOpen={() => navigate(projectHref(p.id))}
        onMenu={openMenu("project", p.id)}
      />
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
      <div className="sidebar-tree" ref={scroller} data-testid="tree-scroller">
        <div className="tree" ref={container} role="tree" data-testid="folder-tree" onKeyDown={focus.onKeyDown} onFocus={focus.onFocus}>
          <div className="tree-rows" style={{ height: virtualizer.getTotalSize() }}>
            {virtualizer.getVirtualItems().map((v) => {
              const item = items[v.index]!;
              return (
                <div
                  key={v.key}
                  ref={virtualizer.measureElement}
                  data-index={v.index}
                  className={`tree-item${item.kind === "empty" ? " empty" : ""}`}
                  style={{ transform: `translateY(${v.start}px)`, paddingLeft: item.depth * INDENT }}
                >
                  {Array.from({ length: item.depth }, (_, level) => (
                    <span key={level} className="tree-guide" style={{ left: 15 + level * INDENT }} />
                  ))}
                  {row(item)}
                </div>
              );
            })}
          </div>
          <div className="tree-root" data-testid="tree-root" />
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

/**
 * Scrolls the active project's row into view once each time the active
 * project changes, as soon as the row is in the tree (its folders may open
 * a moment later).
 */
function useRevealActive(items: readonly Item[], activeId: string | null, scrollToIndex: (index: number) => void): void {
  const revealed = useRef<string | null>(null);
  const index = useMemo(() => (activeId === null ? -1 : items.findIndex((item) => item.id === activeId)), [items, activeId]);
  useEffect(() => {
    if (activeId === null) revealed.current = null;
    if (activeId === null || index < 0 || revealed.current === activeId) return;
    revealed.current = activeId;
    scrollToIndex(index);
  }, [activeId, index, scrollToIndex]);
}
