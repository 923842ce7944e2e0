import { useEffect, useState, type KeyboardEvent } from "react";

/**
 * The selected row of a list of `count` rows: Down and Up move it and wrap
 * around, Enter opens it; it is clamped to the rows present and back at the
 * first row whenever `resetKey` changes.
 */
export function useSearchKeys(count: number, resetKey: string, onOpen: (index: number) => void) {
  const [selected, setSelected] = useState(0);
  useEffect(() => setSelected(0), [resetKey]);
  const index = count === 0 ? -1 : Math.min(selected, count - 1);
  const onKeyDown = (e: KeyboardEvent) => {
    if (count === 0) return;
    if (e.key === "ArrowDown") {
      e.preventDefault();
      setSelected((index + 1) % count);
    } else if (e.key === "ArrowUp") {
      e.preventDefault();
      setSelected((index - 1 + count) % count);
    } else if (e.key === "Enter" && !e.nativeEvent.isComposing) {
      e.preventDefault();
      onOpen(index);
    }
  };
  return { selected: index, select: setSelected, onKeyDown };
}
