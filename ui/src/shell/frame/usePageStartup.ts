import { useEffect } from "react";
import { getBridge } from "../../bridge";
import { getStoreMirror } from "../../store";
import { storeActions } from "../actions";

/**
 * The page's part of start-up. The core has already started hydrating; the
 * page takes its snapshot (getStoreMirror), tells the core it is ready, asks
 * for persistent storage, seeds the demo projects after a hydration that
 * found none (a retried one included), and flushes pending writes whenever
 * the page is hidden or closed.
 */
export function usePageStartup(): void {
  useEffect(() => {
    const mirror = getStoreMirror();
    const bridge = getBridge();
    bridge.invoke("pageReady", { transport: bridge.kind }).catch((e: unknown) => console.error("[store] pageReady failed", e));
    navigator.storage?.persist?.().catch(() => {});

    let wasHydrated = mirror.state.hydrated;
    const seedIfEmpty = () => {
      if (mirror.state.hydrated && mirror.state.projects.length === 0) void storeActions.initSeedData();
    };
    seedIfEmpty();
    const stop = mirror.subscribe((state) => {
      if (state.hydrated && !wasHydrated) seedIfEmpty();
      wasHydrated = state.hydrated;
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
