import { AlertTriangle } from "lucide-react";
import { Modal } from "../../kit";
import { storeActions } from "../../shell/actions";
import { useT } from "../../shell/i18n";
import { useStore } from "../../store";
import { folderContentCounts } from "./folderTree";
import { closeSidebarDialog } from "./sidebarDialogs";

/** Deleting a folder: with its contents (cascade) or keeping them (detach); an empty folder just goes. */
export function DeleteFolderDialog({ folderId }: { folderId: string }) {
  const { t, tn } = useT();
  const folders = useStore((s) => s.folders);
  const projects = useStore((s) => s.projects);
  const folder = folders.find((f) => f.id === folderId);
  if (!folder) return null;
  const { projectCount, subfolderCount } = folderContentCounts(folders, projects, folderId);
  const remove = (mode: "cascade" | "detach") => {
    closeSidebarDialog();
    void storeActions.deleteFolder(folderId, mode);
  };
  const parts = [
    projectCount > 0 ? tn("units.project", projectCount) : null,
    subfolderCount > 0 ? tn("units.subfolder", subfolderCount) : null,
  ].filter((p): p is string => p !== null);
  const empty = parts.length === 0;
  const cancel = (
    <button type="button" className="btn" onClick={closeSidebarDialog}>
      {t("common.cancel")}
    </button>
  );
  return (
    <Modal
      title={t("folder.deleteTitle", { name: folder.name })}
      onClose={closeSidebarDialog}
      testId="delete-folder-dialog"
      width={460}
      footer={
        empty ? (
          <>
            {cancel}
            <button type="button" className="btn btn-danger" onClick={() => remove("cascade")}>
              {t("folder.deleteOnly")}
            </button>
          </>
        ) : (
          <>
            {cancel}
            <button type="button" className="btn" onClick={() => remove("detach")}>
              {t("folder.deleteDetach")}
            </button>
            <button type="button" className="btn btn-danger" onClick={() => remove("cascade")}>
              <AlertTriangle size={14} />
              {t("folder.deleteCascade")}
            </button>
          </>
        )
      }
    >
      <p className="modal-text">
        {empty ? t("folder.deleteEmpty") : t("folder.deleteContains", { contents: parts.join(` ${t("common.and")} `) })}
      </p>
    </Modal>
  );
}
