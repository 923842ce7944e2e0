import { Popover, type AnchorRect } from "../../kit";
import type { ColorOption } from "../colors/options";

export interface OptionPickerProps<V extends string> {
  anchor: AnchorRect;
  options: ColorOption<V>[];
  value: V | null;
  onSelect: (value: V) => void;
  onClose: () => void;
  ignore?: (HTMLElement | null | undefined)[];
}

/** A short list of coloured options (status, priority); a choice selects and closes. */
export function OptionPicker<V extends string>({ anchor, options, value, onSelect, onClose, ignore }: OptionPickerProps<V>) {
  return (
    <Popover anchor={anchor} onClose={onClose} margin={6} minWidth={130} ignore={ignore} role="listbox" className="vm-option-picker">
      {options.map((option) => {
        const selected = option.value === value;
        return (
          <button
            key={option.value}
            type="button"
            role="option"
            aria-selected={selected}
            className="vm-option-row"
            style={selected ? { background: option.style.background, color: option.style.color, fontWeight: 600 } : undefined}
            onClick={() => {
              onSelect(option.value);
              onClose();
            }}
          >
            <span className="vm-dot" style={{ background: option.style.color }} />
            {option.label}
          </button>
        );
      })}
    </Popover>
  );
}
