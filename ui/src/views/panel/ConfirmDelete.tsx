import { ConfirmDialog } from "../../kit";
import { useT } from "../../shell/i18n";
import { deleteQuote } from "./shownTasks";

export interface ConfirmDeleteProps {
  text: string;
  /** The button that asked; it has the focus back when the question closes. */
  opener: HTMLElement | null;
  onConfirm: () => void;
  onCancel: () => void;
}

/** "Delete task?" in the shared confirmation dialog. */
export function ConfirmDelete({ text, opener, onConfirm, onCancel }: ConfirmDeleteProps) {
  const { t } = useT();
  const quote = deleteQuote(text);
  return (
    <ConfirmDialog
      title={t("taskPanel.deleteTitle")}
      message={quote === null ? t("taskPanel.deleteMsgGeneric") : t("taskPanel.deleteMsg", { text: quote })}
      confirmLabel={t("common.delete")}
      cancelLabel={t("common.cancel")}
      danger
      testId="confirm-delete"
      returnFocus={opener}
      onConfirm={onConfirm}
      onCancel={onCancel}
    />
  );
}
