import { useDraggable } from "@dnd-kit/core";
import { ChevronDown, ChevronRight, Folder, FolderOpen, GripVertical, LayoutDashboard } from "lucide-react";
import type { CSSProperties, KeyboardEvent, MouseEvent } from "react";
import { useT } from "../../shell/i18n";
import { projectTaskCounts, type MirrorFolder, type MirrorProject } from "../../store";
import { ProgressRing } from "./ProgressRing";
import { projectAccentColor } from "./projectAccentColor";
import type { DropZone } from "./resolveDrop";

export interface RowDropState {
  zone: DropZone | null;
  dragging: boolean;
}

/** Enter or Space acts like a click on a focused row. */
const activateOnKey = (act: () => void) => (e: KeyboardEvent) => {
  if (e.key !== "Enter" && e.key !== " ") return;
  e.preventDefault();
  act();
};

const dropClass = ({ zone, dragging }: RowDropState) => `${zone ? ` drop-${zone}` : ""}${dragging ? " dragging" : ""}`;

export interface FolderRowProps {
  folder: MirrorFolder;
  /** Nesting level from 1, for assistive technology. */
  level: number;
  /** 0 for the tree's one tab stop, else -1. */
  tabIndex: number;
  directProjects: number;
  done: number;
  total: number;
  drop: RowDropState;
  onToggle: () => void;
  onMenu: (e: MouseEvent) => void;
}

export function FolderRow({ folder, level, tabIndex, directProjects, done, total, drop, onToggle, onMenu }: FolderRowProps) {
  const { attributes, listeners, setNodeRef } = useDraggable({ id: folder.id, data: { kind: "folder" } });
  return (
    <div
      ref={setNodeRef}
      {...attributes}
      {...listeners}
      role="treeitem"
      tabIndex={tabIndex}
      aria-level={level}
      aria-expanded={folder.isOpen}
      className={`tree-row folder-row${dropClass(drop)}`}
      data-tree-row
      data-id={folder.id}
      data-kind="folder"
      data-testid="folder-row"
      onClick={onToggle}
      onKeyDown={activateOnKey(onToggle)}
      onContextMenu={onMenu}
    >
      <span className="tree-chevron">{folder.isOpen ? <ChevronDown size={14} /> : <ChevronRight size={14} />}</span>
      <span className={`tree-folder-icon${folder.isOpen ? " open" : ""}`}>
        {folder.isOpen ? <FolderOpen size={15} /> : <Folder size={15} />}
      </span>
      <span className="tree-name folder-name">{folder.name}</span>
      {directProjects > 0 && <span className="tree-count">({directProjects})</span>}
      <ProgressRing done={done} total={total} />
    </div>
  );
}

export interface ProjectRowProps {
  project: MirrorProject;
  level: number;
  tabIndex: number;
  active: boolean;
  drop: RowDropState;
  onOpen: () => void;
  onMenu: (e: MouseEvent) => void;
}

export function ProjectRow({ project, level, tabIndex, active, drop, onOpen, onMenu }: ProjectRowProps) {
  const { t } = useT();
  const { attributes, listeners, setNodeRef } = useDraggable({ id: project.id, data: { kind: "project" } });
  const canvas = project.kind === "canvas";
  const textColor = typeof project.textColor === "string" ? project.textColor : null;
  const fillColor = typeof project.fillColor === "string" ? project.fillColor : null;
  const accent = projectAccentColor(project.id);
  const marker = textColor ?? (active ? accent : "var(--text-muted)");
  const style: CSSProperties = {
    background: fillColor ?? (active ? `${accent}18` : undefined),
    color: textColor ?? (active ? "var(--text-primary)" : "var(--text-secondary)"),
  };
  const { done, total } = projectTaskCounts(project);
  return (
    <div
      ref={setNodeRef}
      {...attributes}
      {...listeners}
      role="treeitem"
      tabIndex={tabIndex}
      aria-level={level}
      aria-current={active ? "page" : undefined}
      className={`tree-row project-row-item${active ? " active" : ""}${fillColor || active ? " filled" : ""}${dropClass(drop)}`}
      style={style}
      data-tree-row
      data-id={project.id}
      data-kind="project"
      data-testid="project-row"
      onClick={onOpen}
      onKeyDown={activateOnKey(onOpen)}
      onContextMenu={onMenu}
    >
      <span className="tree-marker" style={{ color: marker, opacity: textColor || active ? 1 : canvas ? 0.6 : 0.45 }}>
        {canvas ? <LayoutDashboard size={13} /> : <span className="tree-dot" />}
      </span>
      <span className="tree-name project-name">{project.name}</span>
      <span
        className="tree-canvas-handle"
        title={t("canvas.addProject")}
        draggable
        onPointerDown={(e) => e.stopPropagation()}
        onDragStart={(e) => {
          e.dataTransfer.setData("application/velmora-ref", JSON.stringify({ kind: "project", id: project.id }));
          e.dataTransfer.effectAllowed = "copy";
        }}
      >
        <GripVertical size={13} />
      </span>
      {!canvas && <ProgressRing done={done} total={total} />}
    </div>
  );
}
