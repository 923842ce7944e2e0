import { useEffect } from "react";
import { getBridge } from "../../bridge";
import { flushBeforeClose, storeActions } from "../../shell/actions";
import { getStoreMirror } from "../../store";

/**
 * The page's part of start-up. The core has already started hydrating (and
 * seeds the demo projects after its own first load); the page takes its
 * snapshot (getStoreMirror), tells the core it is ready, and once more when
 * its first screen after the load has been drawn, asks for persistent
 * storage, seeds after a retried hydration that found no project, flushes
 * pending writes whenever the page is hidden or closed, and answers the
 * desktop window's close request once every pending change has gone out.
 */
export function usePageStartup(): void {
  useEffect(() => {
    const mirror = getStoreMirror();
    const bridge = getBridge();
    bridge.invoke("pageReady", { transport: bridge.kind }).catch((e: unknown) => console.error("[store] pageReady failed", e));
    navigator.storage?.persist?.().catch(() => {});

    // A frame's animation callbacks run before it is drawn: the second one
    // comes once the first screen with the loaded data is on the display.
    let painted = false;
    let frame = 0;
    const reportPainted = () => {
      if (painted) return;
      painted = true;
      frame = requestAnimationFrame(() => {
        frame = requestAnimationFrame(() => {
          bridge.invoke("pagePainted", { transport: bridge.kind }).catch((e: unknown) => console.error("[store] pagePainted failed", e));
        });
      });
    };
    if (mirror.state.hydrated || mirror.state.hydrationError) reportPainted();

    // Only a load this page saw fail and then succeed is the page's to seed:
    // a page opened later must not bring the demo back after the user emptied the list.
    let sawFailure = mirror.state.hydrationError;
    const stop = mirror.subscribe((state) => {
      if (state.hydrated || state.hydrationError) reportPainted();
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
    window.__velmoraBeforeClose = flushBeforeClose;
    return () => {
      stop();
      cancelAnimationFrame(frame);
      document.removeEventListener("visibilitychange", onVisibility);
      window.removeEventListener("pagehide", flush);
      if (window.__velmoraBeforeClose === flushBeforeClose) delete window.__velmoraBeforeClose;
    };
  }, []);
}
