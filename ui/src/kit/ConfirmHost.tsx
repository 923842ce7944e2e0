import { useSyncExternalStore } from "react";
import { useT } from "../shell/i18n";
import { getPendingConfirm, subscribeConfirm } from "./confirm";
import { ConfirmDialog } from "./ConfirmDialog";

export function ConfirmHost() {
  const pending = useSyncExternalStore(subscribeConfirm, getPendingConfirm);
  const { t } = useT();
  if (!pending) return null;
  return (
    <ConfirmDialog
      title={pending.message}
      confirmLabel={t("common.ok")}
      cancelLabel={t("common.cancel")}
      testId="confirm-dialog"
      onConfirm={() => pending.answer(true)}
      onCancel={() => pending.answer(false)}
    />
  );
}
