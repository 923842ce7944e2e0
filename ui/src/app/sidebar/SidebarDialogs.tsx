import { useState, useSyncExternalStore } from "react";
import { storeActions } from "../../shell/actions";
import { useT } from "../../shell/i18n";
import { useStore } from "../../store";
import { DeleteFolderDialog } from "./DeleteFolderDialog";
import { NameDialog } from "./NameDialog";
import { ProjectTypeCards, type ProjectKind } from "./ProjectTypeCards";
import { closeSidebarDialog, getSidebarDialog, subscribeSidebarDialog } from "./sidebarDialogs";
import { createProject } from "./treeActions";

/** Draws whichever create, rename or delete dialog is open. */
export function SidebarDialogs() {
  const dialog = useSyncExternalStore(subscribeSidebarDialog, getSidebarDialog);
  if (!dialog) return null;
  switch (dialog.kind) {
    case "newProject":
      return <NewProjectDialog folderId={dialog.folderId} />;
    case "renameProject":
      return <RenameProjectDialog projectId={dialog.projectId} />;
    case "newFolder":
      return <NewFolderDialog parentId={dialog.parentId} />;
    case "renameFolder":
      return <RenameFolderDialog folderId={dialog.folderId} />;
    case "deleteFolder":
      return <DeleteFolderDialog folderId={dialog.folderId} />;
  }
}

function NewProjectDialog({ folderId }: { folderId: string | null }) {
  const { t } = useT();
  const [kind, setKind] = useState<ProjectKind>("text");
  return (
    <NameDialog
      testId="new-project-dialog"
      title={t("project.new")}
      label={t("project.nameLabel")}
      placeholder={t("project.namePlaceholder")}
      confirmLabel={t("common.create")}
      onCancel={closeSidebarDialog}
      onConfirm={(name) => {
        closeSidebarDialog();
        void createProject(name, kind, folderId);
      }}
    >
      <ProjectTypeCards value={kind} onChange={setKind} />
    </NameDialog>
  );
}

function RenameProjectDialog({ projectId }: { projectId: string }) {
  const { t } = useT();
  const project = useStore((s) => s.projects.find((p) => p.id === projectId));
  if (!project) return null;
  return (
    <NameDialog
      testId="rename-project-dialog"
      title={t("project.rename")}
      label={t("project.nameLabel")}
      placeholder={t("project.namePlaceholder")}
      initial={project.name}
      confirmLabel={t("common.save")}
      onCancel={closeSidebarDialog}
      onConfirm={(name) => {
        closeSidebarDialog();
        void storeActions.renameProject(projectId, name);
      }}
    />
  );
}

function NewFolderDialog({ parentId }: { parentId: string | null }) {
  const { t } = useT();
  const parent = useStore((s) => (parentId ? s.folders.find((f) => f.id === parentId) : undefined));
  return (
    <NameDialog
      testId="new-folder-dialog"
      title={parent ? t("folder.newIn", { name: parent.name }) : t("folder.new")}
      label={t("folder.nameLabel")}
      placeholder={t("folder.namePlaceholder")}
      confirmLabel={t("common.create")}
      onCancel={closeSidebarDialog}
      onConfirm={(name) => {
        closeSidebarDialog();
        void storeActions.addFolder(name, parent ? parent.id : null);
      }}
    />
  );
}

function RenameFolderDialog({ folderId }: { folderId: string }) {
  const { t } = useT();
  const folder = useStore((s) => s.folders.find((f) => f.id === folderId));
  if (!folder) return null;
  return (
    <NameDialog
      testId="rename-folder-dialog"
      title={t("folder.rename")}
      label={t("folder.nameLabel")}
      placeholder={t("folder.namePlaceholder")}
      initial={folder.name}
      confirmLabel={t("common.save")}
      onCancel={closeSidebarDialog}
      onConfirm={(name) => {
        closeSidebarDialog();
        void storeActions.renameFolder(folderId, name);
      }}
    />
  );
}
