import type { ColorOption } from "../colors/options";

export interface SegmentedChoiceProps<V extends string> {
  options: ColorOption<V>[];
  value: V | null;
  onChange: (value: V) => void;
  label?: string;
}

/** Equal-width buttons in a row; the active one filled with its colour. */
export function SegmentedChoice<V extends string>({ options, value, onChange, label }: SegmentedChoiceProps<V>) {
  return (
    <div className="vm-segmented" role="radiogroup" aria-label={label}>
      {options.map((option) => {
        const active = option.value === value;
        return (
          <button
            key={option.value}
            type="button"
            role="radio"
            aria-checked={active}
            className={active ? "active" : undefined}
            style={
              active
                ? { background: option.style.color, color: "#fff" }
                : { background: option.style.background, color: option.style.color }
            }
            onClick={() => onChange(option.value)}
          >
            {option.label}
          </button>
        );
      })}
    </div>
  );
}
