import { RotateCcw } from "lucide-react";
import { useT } from "../shell/i18n";

export interface ColorRowProps {
  label: string;
  /** The colour the user chose, or null. */
  chosen: string | null;
  /** What applies when nothing is chosen (the global or the built-in colour). */
  fallback: string;
  onChange: (color: string | null) => void;
}

const HEX = /^#[0-9a-fA-F]{6}$/;

export function ColorRow({ label, chosen, fallback, onChange }: ColorRowProps) {
  const { t } = useT();
  const shown = chosen ?? fallback;
  return (
    <div className="color-row">
      <span className="color-row-label">{label}</span>
      <label className="color-row-swatch" style={{ background: shown }}>
        <input
          type="color"
          aria-label={label}
          value={HEX.test(shown) ? shown.toLowerCase() : "#000000"}
          onChange={(e) => onChange(e.target.value)}
        />
      </label>
      <span className="color-row-value">{chosen ? chosen.toUpperCase() : t("colors.default")}</span>
      <button
        type="button"
        className="icon-button"
        title={t("colors.reset")}
        aria-label={t("colors.reset")}
        disabled={!chosen}
        onClick={() => onChange(null)}
      >
        <RotateCcw size={14} />
      </button>
    </div>
  );
}
