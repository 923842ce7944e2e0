// What the page still holds back when its window closes: the editor's
// debounced save, rename and task text sync. The desktop window asks the page
// to send them before it quits (and gives it a second at most); a browser tab
// has only its unload events for that.

import { storeActions } from "./storeActions";

declare global {
  interface Window {
    /** Called by the desktop window on a close request; resolves once the core has every pending change. */
    __velmoraBeforeClose?: () => Promise<void>;
  }
}

const flushers = new Set<() => void>();

/** `flush` sends what its owner holds back, synchronously; returns the function that removes it. */
export function onPageClosing(flush: () => void): () => void {
  flushers.add(flush);
  return () => flushers.delete(flush);
}

/**
 * Runs every flusher, then asks the core to flush its own writes. The core
 * answers commands in the order they were sent, so its answer to that last
 * one means it has every change sent before it.
 */
export async function flushBeforeClose(): Promise<void> {
  for (const flush of [...flushers]) {
    try {
      flush();
    } catch (e) {
      console.error("[page] flushing before close failed", e);
    }
  }
  await storeActions.flushPendingWrites();
}
