import { FileText, LayoutDashboard } from "lucide-react";
import { useT } from "../../shell/i18n";

export type ProjectKind = "text" | "canvas";

export function ProjectTypeCards({ value, onChange }: { value: ProjectKind; onChange: (kind: ProjectKind) => void }) {
  const { t } = useT();
  const cards = [
    { kind: "text" as const, icon: <FileText size={18} />, title: t("project.typeTextTitle"), desc: t("project.typeTextDesc") },
    {
      kind: "canvas" as const,
      icon: <LayoutDashboard size={18} />,
      title: t("project.typeCanvasTitle"),
      desc: t("project.typeCanvasDesc"),
    },
  ];
  return (
    <div className="field">
      <span className="field-label">{t("project.typeLabel")}</span>
      <div className="type-cards" role="radiogroup" aria-label={t("project.typeLabel")}>
        {cards.map((card) => (
          <button
            key={card.kind}
            type="button"
            role="radio"
            aria-checked={value === card.kind}
            className={`type-card${value === card.kind ? " selected" : ""}`}
            onClick={() => onChange(card.kind)}
          >
            <span className="type-card-icon">{card.icon}</span>
            <span className="type-card-title">{card.title}</span>
            <span className="type-card-desc">{card.desc}</span>
          </button>
        ))}
      </div>
    </div>
  );
}
