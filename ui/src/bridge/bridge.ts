import { createBrowserTransport, takeToken } from "./browserTransport";
import { createDesktopTransport, hasDesktopBridge } from "./desktopTransport";
import { CommandError, type Transport } from "./types";

type Listener = (payload: unknown) => void;

/**
 * The page's single way to reach the core: invoke named commands and listen to
 * named events. The same API runs over the desktop window's bridge and over
 * the browser-mode HTTP API.
 */
export class Bridge {
  private readonly listeners = new Map<string, Set<Listener>>();
  private disconnect: (() => void) | null = null;

  constructor(private readonly transport: Transport) {}

  get kind(): Transport["kind"] {
    return this.transport.kind;
  }

  async invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
    const reply = await this.transport.invoke(name, args);
    if (!reply.ok) throw new CommandError(name, reply.error);
    return reply.result as T;
  }

  listen(name: string, listener: Listener): () => void {
    this.ensureConnected();
    let set = this.listeners.get(name);
    if (!set) {
      set = new Set();
      this.listeners.set(name, set);
    }
    set.add(listener);
    return () => {
      set.delete(listener);
    };
  }

  /** Delivers one event to its listeners; exposed for the transports and tests. */
  dispatch(name: string, payload: unknown): void {
    for (const listener of [...(this.listeners.get(name) ?? [])]) {
      try {
        listener(payload);
      } catch (e) {
        console.error(`[bridge] listener for ${name} failed`, e);
      }
    }
  }

  close(): void {
    this.disconnect?.();
    this.disconnect = null;
  }

  private ensureConnected(): void {
    if (!this.disconnect) this.disconnect = this.transport.connect((name, payload) => this.dispatch(name, payload));
  }
}

let shared: Bridge | null = null;

/** The bridge for this page, chosen once: the desktop shell's when present, else browser mode. */
export function getBridge(): Bridge {
  if (!shared) {
    const transport = hasDesktopBridge()
      ? createDesktopTransport()
      : createBrowserTransport(takeToken(window.location, window.sessionStorage, window.history));
    shared = new Bridge(transport);
  }
  return shared;
}

/** True inside the desktop window (native-only features run there). */
export function isNativeShell(): boolean {
  return hasDesktopBridge();
}

export function invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  return getBridge().invoke<T>(name, args);
}

export function listen(name: string, listener: Listener): () => void {
  return getBridge().listen(name, listener);
}
