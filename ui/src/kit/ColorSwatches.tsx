export interface ColorSwatchesProps {
  /** Colours in order; null is "none", drawn with a diagonal stripe. */
  palette: readonly (string | null)[];
  value: string | null | undefined;
  onPick: (color: string | null) => void;
  label: string;
}

/** A row of round 18-pixel swatches; the current choice is ringed. */
export function ColorSwatches({ palette, value, onPick, label }: ColorSwatchesProps) {
  const current = value ?? null;
  return (
    <div className="swatches" role="group" aria-label={label}>
      {palette.map((color) => (
        <button
          key={color ?? "none"}
          type="button"
          className={`swatch${color === null ? " swatch-none" : ""}${color === current ? " selected" : ""}`}
          style={color ? { background: color } : undefined}
          aria-label={color ?? "none"}
          aria-pressed={color === current}
          onClick={() => onPick(color)}
        />
      ))}
    </div>
  );
}
