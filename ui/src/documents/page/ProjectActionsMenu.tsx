import { MoreHorizontal } from "lucide-react";
import { useRef, useState } from "react";
import { Popover, type AnchorRect } from "../../kit";
import { useT } from "../../shell/i18n";
import { openColorSettings } from "../../shell/theme";

export interface ProjectActionsMenuProps {
  projectId: string;
  onExportMarkdown: () => Promise<void>;
  onImportMarkdown: () => void;
  /** Offset from the right edge: more when the task-panel toggle sits there. */
  right: number;
}

/** The project's actions: Markdown export and import, colour settings. */
export function ProjectActionsMenu({ projectId, onExportMarkdown, onImportMarkdown, right }: ProjectActionsMenuProps) {
  const { t } = useT();
  const button = useRef<HTMLButtonElement>(null);
  const [anchor, setAnchor] = useState<AnchorRect | null>(null);
  const [busy, setBusy] = useState(false);
  const close = () => setAnchor(null);
  const item = (label: string, action: () => void, testId: string) => (
    <button type="button" role="menuitem" className="menu-item" disabled={busy} data-testid={testId} onClick={action}>
      {label}
    </button>
  );
  return (
    <>
      <button
        ref={button}
        type="button"
        className="page-corner-btn"
        style={{ right }}
        title={t("projectActions.menu")}
        aria-label={t("projectActions.menu")}
        data-testid="project-actions"
        onClick={() => {
          if (anchor) return close();
          const r = button.current!.getBoundingClientRect();
          setAnchor({ top: r.top, left: r.left, bottom: r.bottom, right: r.right });
        }}
      >
        <MoreHorizontal size={16} />
      </button>
      {anchor && (
        <Popover anchor={anchor} onClose={close} minWidth={200} role="menu" className="project-actions-menu" ignore={[button.current]}>
          {item(
            t("projectActions.exportMarkdown"),
            () => {
              setBusy(true);
              void onExportMarkdown().finally(() => {
                setBusy(false);
                close();
              });
            },
            "export-markdown",
          )}
          {item(
            t("projectActions.importMarkdown"),
            () => {
              close();
              onImportMarkdown();
            },
            "import-markdown",
          )}
          {item(
            t("colors.menuItem"),
            () => {
              close();
              openColorSettings({ scope: "project", projectId });
            },
            "color-settings",
          )}
        </Popover>
      )}
    </>
  );
}
