import type { InvokeReply, Transport } from "./types";

interface ReplyHandler {
  postMessage(message: unknown): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, ReplyHandler | undefined> };
    /** Called by the desktop shell to deliver a core event. */
    __velmoraDispatch?: (name: string, payload: unknown) => void;
  }
}

const HANDLER = "velmora";

function handler(): ReplyHandler | undefined {
  return typeof window === "undefined" ? undefined : window.webkit?.messageHandlers?.[HANDLER];
}

export function hasDesktopBridge(): boolean {
  return handler() !== undefined;
}

export function createDesktopTransport(): Transport {
  return {
    kind: "desktop",
    async invoke(name, args) {
      const h = handler();
      if (!h) return { ok: false, error: "the desktop bridge is not available" };
      const reply = await h.postMessage({ name, args });
      // The shell replies with the JSON text of the reply, parsed here so both transports agree.
      return (typeof reply === "string" ? JSON.parse(reply) : reply) as InvokeReply;
    },
    connect(deliver, status) {
      window.__velmoraDispatch = deliver;
      // The shell calls the page directly: nothing to wait for, nothing lost.
      status(true);
      return () => {
        if (window.__velmoraDispatch === deliver) delete window.__velmoraDispatch;
      };
    },
  };
}
