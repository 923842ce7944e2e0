import { useRef, useState, type ReactNode } from "react";
import { Popover, type AnchorRect } from "../../kit";
import type { PaletteColor } from "../editor/palettes";

export interface ColorDropdownProps {
  icon: ReactNode;
  label: string;
  palette: readonly PaletteColor[];
  active: string | null;
  onChoose: (color: string | null) => void;
  testId?: string;
}

/** A button with the active colour under its icon, opening a grid of swatches. */
export function ColorDropdown({ icon, label, palette, active, onChoose, testId }: ColorDropdownProps) {
  const button = useRef<HTMLButtonElement>(null);
  const [anchor, setAnchor] = useState<AnchorRect | null>(null);
  const close = (refocus: boolean) => {
    setAnchor(null);
    if (refocus) button.current?.focus();
  };
  const open = () => {
    const r = button.current!.getBoundingClientRect();
    setAnchor({ top: r.top, left: r.left, bottom: r.bottom, right: r.right });
  };
  return (
    <>
      <button
        ref={button}
        type="button"
        className="bubble-btn color-btn"
        title={label}
        aria-label={label}
        data-testid={testId}
        onMouseDown={(e) => e.preventDefault()}
        onClick={() => (anchor ? close(false) : open())}
      >
        {icon}
        <span className="color-bar" style={{ background: active ?? undefined }} data-empty={active ? undefined : ""} />
      </button>
      {anchor && (
        <Popover
          anchor={anchor}
          onClose={() => close(true)}
          placement={window.innerHeight - anchor.bottom < 110 ? "above" : "below"}
          className="color-grid-popover"
          ignore={[button.current]}
        >
          <div className="color-grid" role="listbox" aria-label={label}>
            {palette.map((c) => (
              <button
                key={c.label}
                type="button"
                className="swatch"
                title={c.label}
                aria-label={c.label}
                data-active={(c.color ?? null) === active ? "" : undefined}
                style={{ background: c.color ?? undefined }}
                onMouseDown={(e) => e.preventDefault()}
                onClick={() => {
                  onChoose(c.color);
                  close(false);
                }}
              >
                {c.color ? "" : "✕"}
              </button>
            ))}
          </div>
        </Popover>
      )}
    </>
  );
}
