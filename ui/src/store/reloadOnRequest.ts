import type { Bridge } from "../bridge";

/** The core's request that every page start afresh, after a backup import replaced all data. */
export const APP_RELOAD_EVENT = "app:reload";

/**
 * Reloads the page when the core asks: nothing the page holds (mirror, open
 * editor, undo history, view state) describes the data any more.
 * Returns a function that stops listening.
 */
export function reloadOnRequest(bridge: Pick<Bridge, "listen">, reload: () => void = () => window.location.reload()): () => void {
  let reloading = false;
  return bridge.listen(APP_RELOAD_EVENT, () => {
    if (reloading) return;
    reloading = true;
    reload();
  });
}
