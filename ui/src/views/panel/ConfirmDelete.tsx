import { useRef } from "react";
import { createPortal } from "react-dom";
import { useModalBehaviour } from "../../kit";
import { useT } from "../../shell/i18n";
import { deleteQuote } from "./shownTasks";

export interface ConfirmDeleteProps {
  text: string;
  onConfirm: () => void;
  onCancel: () => void;
}

/** "Delete task?" over a dimmed backdrop; Escape or the backdrop cancels. */
export function ConfirmDelete({ text, onConfirm, onCancel }: ConfirmDeleteProps) {
  const { t } = useT();
  const dialog = useRef<HTMLDivElement>(null);
  useModalBehaviour(dialog, onCancel);
  const quote = deleteQuote(text);
  return createPortal(
    <div
      className="vm-backdrop"
      onPointerDown={(e) => e.stopPropagation()}
      onClick={(e) => e.stopPropagation()}
      onContextMenu={(e) => e.stopPropagation()}
      onMouseDown={(e) => {
        e.stopPropagation();
        if (e.target === e.currentTarget) onCancel();
      }}
    >
      <div
        ref={dialog}
        className="vm-dialog"
        role="alertdialog"
        aria-modal="true"
        aria-label={t("taskPanel.deleteTitle")}
        data-testid="confirm-delete"
      >
        <h2>{t("taskPanel.deleteTitle")}</h2>
        <p>{quote === null ? t("taskPanel.deleteMsgGeneric") : t("taskPanel.deleteMsg", { text: quote })}</p>
        <div className="vm-dialog-buttons">
          <button type="button" className="vm-button" onClick={onCancel}>
            {t("common.cancel")}
          </button>
          <button type="button" className="vm-button danger" data-autofocus onClick={onConfirm}>
            {t("common.delete")}
          </button>
        </div>
      </div>
    </div>,
    document.body,
  );
}
