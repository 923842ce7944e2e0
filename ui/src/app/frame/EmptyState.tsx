import { FolderOpen } from "lucide-react";
import { useT } from "../../shell/i18n";
import { openProjectDialog } from "../sidebar/sidebarDialogs";

/** No live project at all: an invitation to create the first one. */
export function EmptyState() {
  const { t } = useT();
  return (
    <div className="empty-state" data-testid="empty-state">
      <div className="empty-state-icon">
        <FolderOpen size={30} />
      </div>
      <h1>{t("emptyState.title")}</h1>
      <p>{t("emptyState.body")}</p>
      <button type="button" className="btn btn-primary" onClick={() => openProjectDialog({ kind: "newProject", folderId: null })}>
        {t("emptyState.cta")}
      </button>
    </div>
  );
}
