import { useCallback, useSyncExternalStore } from "react";
import { useT } from "../../shell/i18n";
import type { DocumentSession } from "../session/documentSession";
import "./loadFailure.css";

/** The failed fetch of the document, with a Retry; nothing while the document is at hand. */
export function LoadFailureNotice({ session }: { session: DocumentSession }) {
  const { t } = useT();
  const subscribe = useCallback((listener: () => void) => session.onLoadFailure(listener), [session]);
  const failure = useSyncExternalStore(subscribe, () => session.loadFailure);
  if (!failure) return null;
  return (
    <div className="load-failure" role="alert" data-testid="load-failure">
      <span>{t("hydration.cantLoad")}</span>
      <button type="button" className="btn" onClick={() => session.retry()}>
        {t("common.retry")}
      </button>
    </div>
  );
}
