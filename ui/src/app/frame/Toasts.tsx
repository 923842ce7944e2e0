import { X } from "lucide-react";
import { storeActions } from "../../shell/actions";
import { useT } from "../../shell/i18n";
import { useToasts } from "./useToasts";

/** The core's toasts at the bottom centre, newest last. */
export function Toasts() {
  const toasts = useToasts();
  const { t } = useT();
  if (toasts.length === 0) return null;
  return (
    <div className="toasts" role="status" aria-live="polite">
      {toasts.map((toast) => (
        <div key={toast.id} className={`toast ${toast.tone === "error" ? "toast-error" : "toast-info"}`} data-testid="toast">
          <span className="toast-message">{toast.message}</span>
          <button
            type="button"
            className="toast-close"
            aria-label={t("common.dismiss")}
            title={t("common.dismiss")}
            onClick={() => storeActions.dismissToast(toast.id)}
          >
            <X size={14} />
          </button>
        </div>
      ))}
    </div>
  );
}
