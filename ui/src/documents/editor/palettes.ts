export interface PaletteColor {
  label: string;
  color: string | null;
}

export const TEXT_PALETTE: readonly PaletteColor[] = [
  { label: "Default", color: null },
  { label: "Red", color: "#ef4444" },
  { label: "Orange", color: "#f97316" },
  { label: "Yellow", color: "#eab308" },
  { label: "Green", color: "#22c55e" },
  { label: "Blue", color: "#3b82f6" },
  { label: "Purple", color: "#8b5cf6" },
  { label: "Pink", color: "#ec4899" },
  { label: "Gray", color: "#64748b" },
  { label: "Dark", color: "#1e293b" },
  { label: "Light", color: "#e2e8f0" },
];

/** Text highlight and table cell fill. */
export const BACKGROUND_PALETTE: readonly PaletteColor[] = [
  { label: "None", color: null },
  { label: "Yellow", color: "#fef08a" },
  { label: "Orange", color: "#fed7aa" },
  { label: "Red", color: "#fecaca" },
  { label: "Green", color: "#bbf7d0" },
  { label: "Blue", color: "#bfdbfe" },
  { label: "Purple", color: "#ddd6fe" },
  { label: "Pink", color: "#fbcfe8" },
  { label: "Gray", color: "#e2e8f0" },
];

export const CALLOUT_ICONS: readonly string[] = ["💡", "⚠️", "✅", "❌", "📌", "📝", "🔥", "ℹ️"];
