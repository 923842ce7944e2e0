/** A reply from the core: the command's result or its error text. */
/**
 * A command's answer. `seq` numbers the last "store:changed" delta the core
 * had sent when it answered: the store mirror holds the reply until it has
 * applied that delta.
 */
export type InvokeReply = ({ ok: true; result: unknown } | { ok: false; error: string }) & { seq?: number };

/** One way of reaching the core: the desktop window's message handler or the browser-mode HTTP API. */
export interface Transport {
  readonly kind: "desktop" | "browser";
  invoke(name: string, args: Record<string, unknown>): Promise<InvokeReply>;
  /**
   * Starts delivering every core event to `deliver`; returns a function that
   * stops it. `status` is told each time the stream opens (every event from
   * then on arrives) and each time it fails (events may be lost until it opens again).
   */
  connect(deliver: (name: string, payload: unknown) => void, status: (open: boolean) => void): () => void;
}

/** Rejection of a command: the core's error text. */
export class CommandError extends Error {
  constructor(
    readonly command: string,
    message: string,
  ) {
    super(message);
    this.name = "CommandError";
  }
}
