import type { Bridge } from "../bridge";
import { applyDelta, withAllTasks, withoutTasks } from "./applyDelta";
import { addTaskLocally, deleteTaskLocally, restoreTaskLocally, updateTaskLocally } from "./optimistic";
import { emptyMirrorState, type MirrorState, type MirrorTask, type StoreDelta } from "./types";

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
    this.stopListening = () => {
      stopDeltas();
      stopReopen();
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
    const snapshot = await this.bridge.invoke<MirrorState>("getSnapshot", { tasks: false });
    // A failed request keeps holding deltas: without a snapshot under them they mean nothing.
    this.set(withoutTasks(snapshot));
    await this.loadTasks();
  }

  /** Fills in the tasks of a snapshot that came without them, holding deltas until then. */
  private async loadTasks(): Promise<void> {
    this.pending ??= [];
    const tasks = await this.bridge.invoke<Record<string, MirrorTask[]>>("getAllTasks");
    this.set(withAllTasks(this.current, tasks));
    const held = this.pending ?? [];
    this.pending = null;
    // Deltas that crossed the snapshot re-apply harmlessly: they come in order, so the last write wins.
    for (const delta of held) this.apply(delta);
  }

  /** Resolves once every project's tasks are in the mirror. */
  whenTasksLoaded(): Promise<void> {
    if (this.current.tasksLoaded !== false) return Promise.resolve();
    return new Promise((resolve) => {
      const stop = this.subscribe((state) => {
        if (state.tasksLoaded === false) return;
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
    this.set(applyDelta(this.current, delta));
    if (delta.snapshot) {
      this.pending = [];
      this.loadTasks().catch((e: unknown) => console.error("[store] tasks after a snapshot failed", e));
    }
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
