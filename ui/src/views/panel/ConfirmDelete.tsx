import { ConfirmDialog } from "../../kit";
import { useT } from "../../shell/i18n";
import { deleteQuote } from "./shownTasks";

export interface ConfirmDeleteProps {
  text: string;
  onConfirm: () => void;
  onCancel: () => void;
}

/** "Delete task?" in the shared confirmation dialog. */
export function ConfirmDelete({ text, onConfirm, onCancel }: ConfirmDeleteProps) {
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
      onConfirm={onConfirm}
      onCancel={onCancel}
    />
  );
}
