import { ListChecks } from "lucide-react";
import { useT } from "../../shell/i18n";

export function PanelEmpty({ filtered }: { filtered: boolean }) {
  const { t } = useT();
  if (filtered) return <p className="vm-panel-empty-filtered">{t("taskPanel.emptyFiltered")}</p>;
  return (
    <div className="vm-panel-empty" data-testid="panel-empty">
      <ListChecks size={28} aria-hidden />
      <p className="vm-panel-empty-title">{t("taskPanel.emptyTitle")}</p>
      <p className="vm-panel-empty-hint">
        {t("taskPanel.emptyHintP1")} <em>{t("taskPanel.emptyHintAction")}</em> {t("taskPanel.emptyHintP2")} <kbd>⌘/Ctrl+Shift+T</kbd>.
      </p>
    </div>
  );
}
