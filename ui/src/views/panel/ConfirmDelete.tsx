import { useEffect, useRef } from "react";
import { createPortal } from "react-dom";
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
  const confirmRef = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    confirmRef.current?.focus();
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.stopPropagation();
      onCancel();
    };
    document.addEventListener("keydown", onKey, true);
    return () => document.removeEventListener("keydown", onKey, true);
  }, [onCancel]);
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
      <div className="vm-dialog" role="alertdialog" aria-modal="true" aria-label={t("taskPanel.deleteTitle")} data-testid="confirm-delete">
        <h2>{t("taskPanel.deleteTitle")}</h2>
        <p>{quote === null ? t("taskPanel.deleteMsgGeneric") : t("taskPanel.deleteMsg", { text: quote })}</p>
        <div className="vm-dialog-buttons">
          <button type="button" className="vm-button" onClick={onCancel}>
            {t("common.cancel")}
          </button>
          <button ref={confirmRef} type="button" className="vm-button danger" onClick={onConfirm}>
            {t("common.delete")}
          </button>
        </div>
      </div>
    </div>,
    document.body,
  );
}
