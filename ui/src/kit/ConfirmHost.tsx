import { useSyncExternalStore } from "react";
import { useT } from "../shell/i18n";
import { getPendingConfirm, subscribeConfirm } from "./confirm";
import { Modal } from "./Modal";

export function ConfirmHost() {
  const pending = useSyncExternalStore(subscribeConfirm, getPendingConfirm);
  const { t } = useT();
  if (!pending) return null;
  return (
    <Modal
      title={pending.message}
      onClose={() => pending.answer(false)}
      width={400}
      testId="confirm-dialog"
      footer={
        <>
          <button type="button" className="btn" onClick={() => pending.answer(false)}>
            {t("common.cancel")}
          </button>
          <button type="button" className="btn btn-primary" data-autofocus onClick={() => pending.answer(true)}>
            OK
          </button>
        </>
      }
    >
      {null}
    </Modal>
  );
}
