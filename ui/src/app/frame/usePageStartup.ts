import { useEffect } from "react";
import { getBridge } from "../../bridge";
import { storeActions } from "../../shell/actions";
import { getStoreMirror } from "../../store";

/**
 * The page's part of start-up. The core has already started hydrating (and
 * seeds the demo projects after its own first load); the page takes its
 * snapshot (getStoreMirror), tells the core it is ready, asks for persistent
 * storage, seeds after a retried hydration that found no project, and
 * flushes pending writes whenever the page is hidden or closed.
 */
export function usePageStartup(): void {
  useEffect(() => {
    const mirror = getStoreMirror();
    const bridge = getBridge();
    bridge.invoke("pageReady", { transport: bridge.kind }).catch((e: unknown) => console.error("[store] pageReady failed", e));
    navigator.storage?.persist?.().catch(() => {});

    // Only a load this page saw fail and then succeed is the page's to seed:
    // a page opened later must not bring the demo back after the user emptied the list.
    let sawFailure = mirror.state.hydrationError;
    const stop = mirror.subscribe((state) => {
      if (state.hydrationError) sawFailure = true;
      else if (sawFailure && state.hydrated) {
        sawFailure = false;
        if (state.projects.length === 0) void storeActions.initSeedData();
      }
    });

    const flush = () => void storeActions.flushPendingWrites();
    const onVisibility = () => document.visibilityState === "hidden" && flush();
    document.addEventListener("visibilitychange", onVisibility);
    window.addEventListener("pagehide", flush);
    return () => {
      stop();
      document.removeEventListener("visibilitychange", onVisibility);
      window.removeEventListener("pagehide", flush);
    };
  }, []);
}
