import { Hash } from "lucide-react";
import { useT } from "../../shell/i18n";

export interface SectionLineProps {
  heading: string | null | undefined;
}

/** The heading a task stands under; nothing without one. */
export function SectionLine({ heading }: SectionLineProps) {
  const { t } = useT();
  if (!heading) return null;
  return (
    <div className="vm-section-line" title={`${t("tasks.section")}: ${heading}`}>
      <Hash size={11} aria-hidden />
      <span className="vm-ellipsis">{heading}</span>
    </div>
  );
}
