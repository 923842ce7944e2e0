import type { InvokeReply, Transport } from "./types";

const TOKEN_KEY = "velmora:token";

/**
 * The per-launch token arrives once as ?token=… in the URL. It is kept in the
 * tab's session storage and removed from the address bar so it is not left in
 * history or copied with a link.
 */
export function takeToken(location: Location, storage: Storage, history: History): string {
  const params = new URLSearchParams(location.search);
  const fromUrl = params.get("token");
  if (fromUrl) {
    storage.setItem(TOKEN_KEY, fromUrl);
    params.delete("token");
    const query = params.toString();
    history.replaceState(history.state, "", location.pathname + (query ? `?${query}` : "") + location.hash);
    return fromUrl;
  }
  return storage.getItem(TOKEN_KEY) ?? "";
}

// True while the page is hidden or closing (hiding comes first when a tab
// closes). Set before any other listener runs (this module loads first), and
// cleared when the page is shown again or stays after a cancelled unload.
let closing = false;
if (typeof window !== "undefined") {
  const markClosing = () => {
    closing = true;
    setTimeout(() => (closing = document.visibilityState === "hidden"), 2000);
  };
  window.addEventListener("beforeunload", markClosing, true);
  window.addEventListener("pagehide", markClosing, true);
  document.addEventListener("visibilitychange", () => (closing = document.visibilityState === "hidden"), true);
}

export function createBrowserTransport(token: string): Transport {
  return {
    kind: "browser",
    async invoke(name, args) {
      let response: Response;
      try {
        const body = JSON.stringify({ name, args });
        response = await fetch("/api/invoke", {
          method: "POST",
          headers: { "Content-Type": "application/json", Authorization: `Bearer ${token}` },
          body,
          // A call made while the page closes (the last edit's save) still reaches
          // the core; browsers allow this only for small bodies.
          keepalive: closing && body.length < 60_000,
        });
      } catch (e) {
        return { ok: false, error: `the app is not reachable: ${String(e)}` };
      }
      if (response.status === 401) return { ok: false, error: "not authorised: open the address the app printed" };
      const text = await response.text();
      try {
        return JSON.parse(text) as InvokeReply;
      } catch {
        return { ok: false, error: `unexpected answer (${response.status})` };
      }
    },
    connect(deliver, status) {
      const source = new EventSource(`/api/events?token=${encodeURIComponent(token)}`);
      // The server subscribes the stream before it answers, so "open" means no later event is missed.
      source.onopen = () => status(true);
      source.onerror = () => status(false);
      source.onmessage = (message: MessageEvent<string>) => {
        try {
          const event = JSON.parse(message.data) as { name: string; payload: unknown };
          deliver(event.name, event.payload);
        } catch {
          // A malformed frame is dropped; the stream goes on.
        }
      };
      return () => source.close();
    },
  };
}
