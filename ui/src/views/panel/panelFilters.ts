// Filters and sort of the task panel. They outlive a switch to another
// project (the frame mounts a fresh panel per project) but not the panel
// going away: hiding it, leaving the project view or a restart resets them.

import { useEffect, useSyncExternalStore } from "react";
import { DEFAULT_FILTERS, type PanelFilters } from "./shownTasks";

let filters: PanelFilters = DEFAULT_FILTERS;
let mounted = 0;
const listeners = new Set<() => void>();

function set(next: PanelFilters): void {
  filters = next;
  for (const l of [...listeners]) l();
}

export function setPanelFilters(change: (f: PanelFilters) => PanelFilters): void {
  set(change(filters));
}

export function resetPanelFilters(): void {
  set(DEFAULT_FILTERS);
}

/** The filters while a panel is shown; the last shown panel going away resets them. */
export function usePanelFilters(shown: boolean): PanelFilters {
  useEffect(() => {
    if (!shown) return;
    mounted++;
    return () => {
      mounted--;
      // A remount for another project comes in the same commit; wait for it.
      setTimeout(() => {
        if (mounted === 0) resetPanelFilters();
      }, 0);
    };
  }, [shown]);
  return useSyncExternalStore(
    (l) => {
      listeners.add(l);
      return () => listeners.delete(l);
    },
    () => filters,
  );
}
