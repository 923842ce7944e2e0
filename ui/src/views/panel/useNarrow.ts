import { useSyncExternalStore } from "react";

export const NARROW_PANEL_WIDTH = 768;

const subscribe = (notify: () => void) => {
  window.addEventListener("resize", notify);
  return () => window.removeEventListener("resize", notify);
};

/** True below 768 px, where the panel becomes a drawer. */
export function useNarrow(): boolean {
  return useSyncExternalStore(subscribe, () => window.innerWidth < NARROW_PANEL_WIDTH);
}
