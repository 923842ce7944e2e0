import { createBrowserTransport, takeToken } from "./browserTransport";
import type { CommandArgList, CommandName, CommandResult } from "./commands";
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
  private streamOpen = false;
  private lostEvents = false;
  private readonly openWaiters = new Set<() => void>();
  private readonly reopenListeners = new Set<() => void>();
  private replyGate: ((seq: number) => Promise<void>) | null = null;

  constructor(private readonly transport: Transport) {}

  get kind(): Transport["kind"] {
    return this.transport.kind;
  }

  /**
   * Runs a command. A reply and the deltas the command caused travel apart;
   * with a reply gate set, the call resolves only once the mirror holds them,
   * so reading the mirror after awaiting a command sees what it did.
   */
  invoke<K extends CommandName>(name: K, ...args: CommandArgList<K>): Promise<CommandResult<K>>;
  async invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
    const reply = await this.transport.invoke(name, args);
    if (reply.seq !== undefined && this.replyGate) await this.replyGate(reply.seq);
    if (!reply.ok) throw new CommandError(name, reply.error);
    return reply.result as T;
  }

  /** invoke() without the gate, with the reply's `seq`: how the mirror loads its own state. */
  invokeWithSeq<K extends CommandName>(name: K, ...args: CommandArgList<K>): Promise<{ result: CommandResult<K>; seq?: number }>;
  async invokeWithSeq<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<{ result: T; seq?: number }> {
    const reply = await this.transport.invoke(name, args);
    if (!reply.ok) throw new CommandError(name, reply.error);
    return { result: reply.result as T, seq: reply.seq };
  }

  /** Set by the store mirror: resolves once the mirror has applied delta `seq`. */
  setReplyGate(gate: ((seq: number) => Promise<void>) | null): void {
    this.replyGate = gate;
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

  /**
   * Resolves once the event stream is open, so state read from the core
   * afterwards misses no later change. Also resolves when the stream fails or
   * after `timeoutMs`, so the caller's own request reports why the core is
   * out of reach instead of waiting for ever.
   */
  whenEventsOpen(timeoutMs = 5000): Promise<void> {
    this.ensureConnected();
    if (this.streamOpen) return Promise.resolve();
    return new Promise((resolve) => {
      const done = () => {
        clearTimeout(timer);
        this.openWaiters.delete(done);
        resolve();
      };
      const timer = setTimeout(done, timeoutMs);
      this.openWaiters.add(done);
    });
  }

  /** Called whenever the stream opens again after a failure: events in between may be lost. */
  onEventsReopened(listener: () => void): () => void {
    this.reopenListeners.add(listener);
    return () => this.reopenListeners.delete(listener);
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
    this.streamOpen = false;
  }

  private ensureConnected(): void {
    if (!this.disconnect)
      this.disconnect = this.transport.connect(
        (name, payload) => this.dispatch(name, payload),
        (open) => this.streamStatus(open),
      );
  }

  private streamStatus(open: boolean): void {
    const reopened = open && this.lostEvents;
    this.streamOpen = open;
    this.lostEvents = !open;
    for (const done of [...this.openWaiters]) done();
    if (!reopened) return;
    for (const listener of [...this.reopenListeners]) {
      try {
        listener();
      } catch (e) {
        console.error("[bridge] reconnect listener failed", e);
      }
    }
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

export function invoke<K extends CommandName>(name: K, ...args: CommandArgList<K>): Promise<CommandResult<K>> {
  return getBridge().invoke(name, ...args);
}

export function listen(name: string, listener: Listener): () => void {
  return getBridge().listen(name, listener);
}
