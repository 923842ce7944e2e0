import { storeActions } from "../../shell/actions";
import { useT } from "../../shell/i18n";

export function LoadingScreen() {
  const { t } = useT();
  return (
    <div className="start-screen" data-testid="loading">
      <p className="start-muted">{t("common.loading")}</p>
    </div>
  );
}

export function HydrationFailedScreen() {
  const { t } = useT();
  return (
    <div className="start-screen" role="alert" data-testid="hydration-failed">
      <div className="start-card">
        <h1>{t("hydration.cantLoad")}</h1>
        <p className="start-muted">{t("hydration.cantLoadBody")}</p>
        <button type="button" className="btn btn-primary" onClick={() => storeActions.hydrate()}>
          {t("common.retry")}
        </button>
      </div>
    </div>
  );
}
