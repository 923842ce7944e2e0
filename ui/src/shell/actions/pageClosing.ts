// What the page still holds back when its window closes: the editor's
// debounced save, rename and task text sync. The desktop window asks the page
// to send them before it quits (and gives it two seconds at most); a browser tab
// has only its unload events for that.

import { storeActions } from "./storeActions";

declare global {
  interface Window {
    /**
     * Called by the desktop window on a close request with the number of key
     * presses it has handed to the page; resolves once the core has every
     * pending change.
     */
    __velmoraBeforeClose?: (keysSent?: number) => Promise<void>;
  }
}

const flushers = new Set<() => void>();

// Keys pressed just before a close request may still be on their way: the
// desktop window hands them to the page one at a time, each after the page
// has taken the one before, and the close request overtakes them. The window
// counts the key presses it handed over; the page waits until it has seen as
// many (KEYS_WAIT_MS at most: a key the page never sees, such as one pressed
// while it loaded, must not hold the close up; the window waits two seconds for
// the whole flush).
const KEYS_WAIT_MS = 1500;
let keysSeen = 0;
if (typeof window !== "undefined") {
  window.addEventListener("keydown", () => keysSeen++, true);
}

async function keysArrived(keysSent: number): Promise<void> {
  const start = performance.now();
  while (keysSeen < keysSent && performance.now() - start < KEYS_WAIT_MS) {
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

/** `flush` sends what its owner holds back, synchronously; returns the function that removes it. */
export function onPageClosing(flush: () => void): () => void {
  flushers.add(flush);
  return () => flushers.delete(flush);
}

/**
 * Once the `keysSent` key presses have arrived (when given), runs every
 * flusher, then asks the core to flush its own writes. The core answers
 * commands in the order they were sent, so its answer to that last one means
 * it has every change sent before it.
 */
export async function flushBeforeClose(keysSent?: number): Promise<void> {
  if (keysSent !== undefined) await keysArrived(keysSent);
  for (const flush of [...flushers]) {
    try {
      flush();
    } catch (e) {
      console.error("[page] flushing before close failed", e);
    }
  }
  await storeActions.flushPendingWrites();
}
