import { useState, type MouseEvent } from "react";
import { ColorSwatches, Menu, MenuCaption, MenuItem, MenuSeparator, type AnchorRect } from "../../kit";
import { storeActions } from "../../shell/actions";
import { useT } from "../../shell/i18n";
import { absoluteLink, projectHref } from "../../shell/routes";
import { projectTaskCounts, useStore, type MirrorFolder, type MirrorProject } from "../../store";
import { buildFolderTree, descendantFolderIds, flattenFolderTree } from "./folderTree";
import { FILL_COLORS, TEXT_COLORS } from "./palettes";
import { openNewFolderDialog, openNewProjectDialog, openProjectDialog } from "./sidebarDialogs";
import { completeAllTasks, confirmDepth, copyText, moveFolder } from "./treeActions";

interface MenuProps {
  x: number;
  y: number;
  onClose: () => void;
  /** Opens the mass-edit popover at the item for all tasks of these projects. */
  onMassEdit: (anchor: AnchorRect, projectIds: string[], count: number) => void;
}

const rectOf = (e: MouseEvent<HTMLElement>): AnchorRect => {
  const r = e.currentTarget.getBoundingClientRect();
  return { top: r.top, left: r.left, bottom: r.bottom, right: r.right };
};

function subtreeProjects(folders: readonly MirrorFolder[], projects: readonly MirrorProject[], folderId: string): MirrorProject[] {
  const inside = new Set([folderId, ...descendantFolderIds(folders, folderId)]);
  return projects.filter((p) => p.folderId != null && inside.has(p.folderId));
}

/** "Mass edit (n)" when the projects hold tasks, after a separator. */
function MassEditItem({ projects, onOpen }: { projects: readonly MirrorProject[]; onOpen: MenuProps["onMassEdit"] }) {
  const { t } = useT();
  const withTasks = projects.filter((p) => projectTaskCounts(p).total > 0);
  const count = withTasks.reduce((n, p) => n + projectTaskCounts(p).total, 0);
  if (count === 0) return null;
  const ids = withTasks.map((p) => p.id);
  return (
    <>
      <MenuSeparator />
      <MenuItem onSelect={(e) => onOpen(rectOf(e), ids, count)}>{t("sidebar.massEdit", { count })}</MenuItem>
    </>
  );
}

/** The folders as a depth-first list, indented by depth, leaving out `exclude`. */
function FolderChoices({ exclude, onPick }: { exclude: ReadonlySet<string>; onPick: (id: string) => void }) {
  const folders = useStore((s) => s.folders);
  return (
    <>
      {flattenFolderTree(buildFolderTree(folders))
        .filter(({ folder }) => !exclude.has(folder.id))
        .map(({ folder, depth }) => (
          <button
            key={folder.id}
            type="button"
            role="menuitem"
            className="menu-item"
            style={{ paddingLeft: 10 + 14 * depth }}
            onClick={() => onPick(folder.id)}
          >
            <span className="menu-label">{folder.name}</span>
          </button>
        ))}
    </>
  );
}

export function FolderMenu({ folderId, x, y, onClose, onMassEdit }: MenuProps & { folderId: string }) {
  const { t } = useT();
  const folders = useStore((s) => s.folders);
  const projects = useStore((s) => s.projects);
  const [page, setPage] = useState<"main" | "move">("main");
  const folder = folders.find((f) => f.id === folderId);
  if (!folder) return null;
  const run = (action: () => void) => () => {
    onClose();
    action();
  };

  if (page === "move") {
    const exclude = new Set([folderId, ...descendantFolderIds(folders, folderId)]);
    return (
      <Menu x={x} y={y} onClose={onClose} testId="folder-menu">
        <MenuItem onSelect={() => setPage("main")}>{`← ${t("common.back")}`}</MenuItem>
        <MenuItem onSelect={run(() => void moveFolder(folder, null))}>{`📌 ${t("sidebar.root")}`}</MenuItem>
        <FolderChoices exclude={exclude} onPick={(id) => run(() => void moveFolder(folder, id))()} />
      </Menu>
    );
  }
  return (
    <Menu x={x} y={y} onClose={onClose} testId="folder-menu">
      <MenuItem onSelect={run(() => openNewProjectDialog(folderId))}>{t("nav.newProject")}</MenuItem>
      <MenuItem
        onSelect={run(async () => {
          if (await confirmDepth(folderId, "sidebar.confirmDepthCreate")) openNewFolderDialog(folderId);
        })}
      >
        {t("folder.newSubfolder")}
      </MenuItem>
      {folders.length >= 2 && <MenuItem onSelect={() => setPage("move")}>{`${t("sidebar.moveToFolder")} ›`}</MenuItem>}
      <MenuSeparator />
      <MenuItem onSelect={run(() => openProjectDialog({ kind: "renameFolder", folderId }))}>{`✏️ ${t("common.rename")}`}</MenuItem>
      <MenuItem danger onSelect={run(() => openProjectDialog({ kind: "deleteFolder", folderId }))}>
        {`🗑 ${t("common.delete")}`}
      </MenuItem>
      <MassEditItem
        projects={subtreeProjects(folders, projects, folderId)}
        onOpen={(anchor, ids, count) => {
          onClose();
          onMassEdit(anchor, ids, count);
        }}
      />
    </Menu>
  );
}

export function ProjectMenu({ projectId, x, y, onClose, onMassEdit }: MenuProps & { projectId: string }) {
  const { t } = useT();
  const project = useStore((s) => s.projects.find((p) => p.id === projectId));
  const hasFolders = useStore((s) => s.folders.length > 0);
  const [page, setPage] = useState<"main" | "move" | "color">("main");
  if (!project) return null;
  const run = (action: () => void) => () => {
    onClose();
    action();
  };

  if (page === "move") {
    return (
      <Menu x={x} y={y} onClose={onClose} testId="project-menu">
        <MenuItem onSelect={() => setPage("main")}>{`← ${t("common.back")}`}</MenuItem>
        <MenuItem onSelect={run(() => void storeActions.moveProjectToFolder(projectId, null))}>{`📌 ${t("sidebar.noFolder")}`}</MenuItem>
        <FolderChoices exclude={new Set()} onPick={(id) => run(() => void storeActions.moveProjectToFolder(projectId, id))()} />
      </Menu>
    );
  }
  if (page === "color") {
    return (
      <Menu x={x} y={y} onClose={onClose} minWidth={210} testId="project-menu">
        <MenuItem onSelect={() => setPage("main")}>{`← ${t("common.back")}`}</MenuItem>
        <MenuCaption>{t("sidebar.textColor")}</MenuCaption>
        <ColorSwatches
          label={t("sidebar.textColor")}
          palette={TEXT_COLORS}
          value={project.textColor as string | null | undefined}
          onPick={(c) => void storeActions.setProjectTextColor(projectId, c)}
        />
        <MenuCaption>{t("sidebar.fillColor")}</MenuCaption>
        <ColorSwatches
          label={t("sidebar.fillColor")}
          palette={FILL_COLORS}
          value={project.fillColor as string | null | undefined}
          onPick={(c) => void storeActions.setProjectFillColor(projectId, c)}
        />
      </Menu>
    );
  }
  return (
    <Menu x={x} y={y} onClose={onClose} testId="project-menu">
      <MenuItem onSelect={run(() => openProjectDialog({ kind: "renameProject", projectId }))}>{`✏️ ${t("common.rename")}`}</MenuItem>
      <MenuItem onSelect={run(() => completeAllTasks(project))}>{t("sidebar.completeAll")}</MenuItem>
      {hasFolders && <MenuItem onSelect={() => setPage("move")}>{`${t("sidebar.moveTo")} ›`}</MenuItem>}
      <MenuSeparator />
      <MenuItem onSelect={() => setPage("color")}>{`${t("sidebar.color")} ›`}</MenuItem>
      <MenuItem onSelect={run(() => void copyText(absoluteLink(projectHref(projectId))))}>{t("common.copyLink")}</MenuItem>
      <MenuSeparator />
      <MenuItem danger onSelect={run(() => void storeActions.deleteProject(projectId))}>{`🗑 ${t("common.delete")}`}</MenuItem>
      <MassEditItem
        projects={[project]}
        onOpen={(anchor, ids, count) => {
          onClose();
          onMassEdit(anchor, ids, count);
        }}
      />
    </Menu>
  );
}
