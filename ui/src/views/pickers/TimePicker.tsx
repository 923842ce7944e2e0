import { useLayoutEffect, useRef } from "react";
import { Popover, type AnchorRect } from "../../kit";

export interface TimePickerProps {
  anchor: AnchorRect;
  hour: number;
  minute: number;
  onSelect: (hour: number, minute: number) => void;
  onClose: () => void;
  ignore?: (HTMLElement | null | undefined)[];
}

const HOURS = Array.from({ length: 24 }, (_, i) => i);
const MINUTES = Array.from({ length: 60 }, (_, i) => i);
const two = (n: number) => String(n).padStart(2, "0");

/** Hours and minutes in two scrolling columns; stays open after a choice. */
export function TimePicker({ anchor, hour, minute, onSelect, onClose, ignore }: TimePickerProps) {
  const hoursRef = useRef<HTMLDivElement>(null);
  const minutesRef = useRef<HTMLDivElement>(null);

  useLayoutEffect(() => {
    for (const column of [hoursRef.current, minutesRef.current]) {
      const current = column?.querySelector<HTMLElement>(".selected");
      if (column && current) column.scrollTop = current.offsetTop - column.clientHeight / 2 + current.offsetHeight / 2;
    }
    // Only on opening: later choices keep the columns where the user scrolled them.
  }, []);

  const column = (
    values: number[],
    current: number,
    pick: (v: number) => void,
    ref: React.RefObject<HTMLDivElement | null>,
    name: string,
  ) => (
    <div ref={ref} className="vm-time-column" data-testid={`time-${name}`}>
      {values.map((v) => (
        <button key={v} type="button" className={v === current ? "selected" : undefined} onClick={() => pick(v)}>
          {two(v)}
        </button>
      ))}
    </div>
  );

  return (
    <Popover anchor={anchor} onClose={onClose} width={140} ignore={ignore} className="vm-time-picker">
      <div className="vm-time-columns">
        {column(HOURS, hour, (h) => onSelect(h, minute), hoursRef, "hours")}
        {column(MINUTES, minute, (m) => onSelect(hour, m), minutesRef, "minutes")}
      </div>
    </Popover>
  );
}
