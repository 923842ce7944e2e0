import type { Bridge } from "../bridge";
import { applyDelta, hasAllTasks, withAllTasks, withoutTasks } from "./applyDelta";
import { addTaskLocally, deleteTaskLocally, restoreTaskLocally, updateTaskLocally } from "./optimistic";
import { emptyMirrorState, type MirrorState, type MirrorTask, type StoreDelta } from "./types";

/** How long a command's reply waits for its delta before it is let through anyway (the stream is down). */
export const REPLY_WAIT_MS = 5000;
/** Tasks per request while the mirror loads them: each request is a short task of the core's loop. */
export const TASK_WINDOW = 4_000;

export type MirrorListener = (state: MirrorState, previous: MirrorState) => void;
export type ContentListener = (ids: { content: string[]; canvas: string[] }) => void;

/**
 * The page's synchronous copy of the core's store. Views read `state`; every
 * change goes through a core command, and the core's "store:changed" deltas
 * keep this copy equal to the core's state.
 */
export class StoreMirror {
  private current: MirrorState = emptyMirrorState();
  private readonly listeners = new Set<MirrorListener>();
  private readonly contentListeners = new Set<ContentListener>();
  private stopListening: (() => void) | null = null;
  /** Deltas held while a snapshot is on its way; null when they apply at once. */
  private pending: StoreDelta[] | null = null;
  /** The last delta applied (or the one a loaded snapshot follows). */
  private appliedSeq = 0;
  private readonly seqWaiters = new Set<{ seq: number; done: () => void }>();

  constructor(private readonly bridge: Bridge) {}

  get state(): MirrorState {
    return this.current;
  }

  /**
   * Subscribes to deltas, waits for their stream to open, then loads the
   * snapshot, so no change falls between the two. Whenever the stream comes
   * back after a failure the snapshot is loaded again: changes made while it
   * was down never arrive as deltas.
   */
  async start(): Promise<void> {
    if (this.stopListening) return;
    this.pending = [];
    const stopDeltas = this.bridge.listen("store:changed", (payload) => {
      const delta = payload as StoreDelta;
      if (this.pending) this.pending.push(delta);
      else this.apply(delta);
    });
    const stopReopen = this.bridge.onEventsReopened(() => {
      this.reload().catch((e: unknown) => console.error("[store] snapshot after reconnecting failed", e));
    });
    this.bridge.setReplyGate((seq) => this.whenApplied(seq));
    this.stopListening = () => {
      stopDeltas();
      stopReopen();
      this.bridge.setReplyGate(null);
    };
    await this.bridge.whenEventsOpen();
    await this.reload();
  }

  /**
   * Replaces the state with a fresh snapshot: the lists first, which is all a
   * large library needs to draw, then every project's tasks. Deltas arriving
   * meanwhile are held and applied after both.
   */
  private async reload(): Promise<void> {
    this.pending ??= [];
    const { result: snapshot, seq } = await this.bridge.invokeWithSeq("getSnapshot", { tasks: false });
    // A failed request keeps holding deltas: without a snapshot under them they mean nothing.
    this.set(withoutTasks(snapshot));
    // In windows, each a short task of the core's loop, in id order so that
    // a project moved meanwhile is neither missed nor read twice.
    const tasks: Record<string, MirrorTask[]> = {};
    let after: string | null = null;
    do {
      const window: { tasks: Record<string, MirrorTask[]>; next: string | null } = (
        await this.bridge.invokeWithSeq("getAllTasks", after === null ? { limit: TASK_WINDOW } : { after, limit: TASK_WINDOW })
      ).result;
      Object.assign(tasks, window.tasks);
      after = window.next;
    } while (after !== null);
    this.set(withAllTasks(this.current, tasks));
    const held = this.pending ?? [];
    this.pending = null;
    // Deltas that crossed the snapshot re-apply harmlessly: they come in order, so the last write wins.
    for (const delta of held) this.apply(delta);
    // What the snapshot holds counts as applied once its tasks are in too.
    this.advanceSeq(seq);
  }

  /**
   * Resolves once the mirror has applied delta `seq`, or a snapshot taken
   * after it; after `timeoutMs` regardless, so a reply whose delta was lost
   * with a broken stream does not hang its caller.
   */
  whenApplied(seq: number, timeoutMs = REPLY_WAIT_MS): Promise<void> {
    if (seq <= this.appliedSeq) return Promise.resolve();
    return new Promise((resolve) => {
      const waiter = {
        seq,
        done: () => {
          clearTimeout(timer);
          this.seqWaiters.delete(waiter);
          resolve();
        },
      };
      const timer = setTimeout(waiter.done, timeoutMs);
      this.seqWaiters.add(waiter);
    });
  }

  private advanceSeq(seq: number | undefined): void {
    if (seq === undefined || seq <= this.appliedSeq) return;
    this.appliedSeq = seq;
    for (const waiter of [...this.seqWaiters]) if (waiter.seq <= seq) waiter.done();
  }

  /** Resolves once every project's tasks are in the mirror. */
  whenTasksLoaded(): Promise<void> {
    if (hasAllTasks(this.current)) return Promise.resolve();
    return new Promise((resolve) => {
      const stop = this.subscribe((state) => {
        if (!hasAllTasks(state)) return;
        stop();
        resolve();
      });
    });
  }

  stop(): void {
    this.stopListening?.();
    this.stopListening = null;
  }

  subscribe(listener: MirrorListener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** Told which projects' content or canvas changed underneath, to refetch what is shown. */
  onContentChanged(listener: ContentListener): () => void {
    this.contentListeners.add(listener);
    return () => this.contentListeners.delete(listener);
  }

  apply(delta: StoreDelta): void {
    if (delta.replacedAll) {
      // The old state stays on screen until the new one is here.
      this.reload().catch((e: unknown) => console.error("[store] snapshot after a change of everything failed", e));
      return;
    }
    this.set(applyDelta(this.current, delta));
    this.advanceSeq(delta.seq);
    const content = delta.contentChanged ?? [];
    const canvas = delta.canvasChanged ?? [];
    if (content.length || canvas.length) for (const l of [...this.contentListeners]) l({ content, canvas });
  }

  addTask(projectId: string, taskId: string, text: string, markId: string): Promise<unknown> {
    this.set(addTaskLocally(this.current, projectId, taskId, text, Date.now()));
    return this.bridge.invoke("addTask", { projectId, taskId, text, markId });
  }

  deleteTask(projectId: string, taskId: string): Promise<unknown> {
    this.set(deleteTaskLocally(this.current, projectId, taskId));
    return this.bridge.invoke("deleteTask", { projectId, taskId });
  }

  restoreTask(projectId: string, task: MirrorTask): Promise<unknown> {
    this.set(restoreTaskLocally(this.current, projectId, task));
    return this.bridge.invoke("restoreTask", { projectId, task });
  }

  updateTaskDetails(projectId: string, taskId: string, patch: Partial<MirrorTask>): Promise<unknown> {
    this.set(updateTaskLocally(this.current, projectId, taskId, patch, Date.now()));
    return this.bridge.invoke("updateTaskDetails", { projectId, taskId, patch });
  }

  private set(next: MirrorState): void {
    if (next === this.current) return;
    const previous = this.current;
    this.current = next;
    for (const listener of [...this.listeners]) {
      try {
        listener(next, previous);
      } catch (e) {
        console.error("[store] subscriber failed", e);
      }
    }
  }
}
