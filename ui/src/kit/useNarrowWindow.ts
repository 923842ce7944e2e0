import { useSyncExternalStore } from "react";

export const NARROW_WIDTH = 768;

const subscribe = (notify: () => void) => {
  window.addEventListener("resize", notify);
  return () => window.removeEventListener("resize", notify);
};

/** True while the window is narrower than 768 pixels, re-evaluated on every resize. */
export function useNarrowWindow(): boolean {
  return useSyncExternalStore(subscribe, () => window.innerWidth < NARROW_WIDTH);
}
