import type { Editor } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { EditorState, Selection, TextSelection, type Transaction } from "@tiptap/pm/state";
import type { Invoke } from "../../bridge";
import { hasAllTasks, type MirrorProject, type MirrorState, type MirrorTask } from "../../store";
import { documentTitle } from "../editor/documentTitle";
import { changeRegion, regionTouchesTasks } from "../tasks/changeRegion";
import { healWholeDocument } from "../tasks/healPlugin";
import { reconcileTasks, syncTaskTexts, type LocalChange, type TaskActions } from "../tasks/reconcile";
import { Debounced } from "./debounce";
import { mappingBetween, rebaseLocalEdit } from "./rebaseEdit";
import { readStoredDocument } from "./storedDocument";

export const SAVE_DELAY_MS = 200;
export const TITLE_DELAY_MS = 300;
export const TEXT_SYNC_DELAY_MS = 300;

/** What the session needs from the page's store mirror. */
export interface SessionStore extends TaskActions {
  readonly state: MirrorState;
  subscribe(listener: (state: MirrorState, previous: MirrorState) => void): () => void;
  /** Resolves once every project's tasks are in. */
  whenTasksLoaded(): Promise<void>;
}

export interface SessionDeps {
  store: SessionStore;
  invoke: Invoke;
  /** The element whose scroll position a reload keeps. */
  scrollElement?(): HTMLElement | null;
  /** Told after each load (the page reveals routes and headings then). */
  onLoaded?(projectId: string): void;
}

interface PendingSave {
  projectId: string;
  doc: PMNode;
}

/** A fetch of the document that failed; `remote` when it was the shown document's reload. */
export interface LoadFailure {
  projectId: string;
  remote: boolean;
}

/**
 * Binds the one editor to the project shown: loads its document, saves every
 * edit after 200 ms, renames the project after its title (300 ms), writes
 * task texts back (300 ms) and reconciles tasks on the next turn. Every timer
 * re-checks the project shown, so nothing lands in the wrong project.
 */
export class DocumentSession {
  projectId: string | null = null;
  private knownName = "";
  private loadedTick = 0;
  private loadSerial = 0;
  private reconcileTimer: ReturnType<typeof setTimeout> | null = null;
  private reconcileWanted = false;
  /** The edits since the last reconciliation, when they were one edit inside one block. */
  private localEdits: LocalChange | null = null;
  private editsSinceReconcile = 0;
  private reconciledTasks: readonly MirrorTask[] | null = null;
  /** The shown document as the core last had it from this page (loaded or written). */
  private baseDoc: PMNode | null = null;
  /** While a remote change is fetched, saves wait: the edit is replayed on the fetched document. */
  private remoteFetch = false;
  /**
   * The last fetch failed: the editor is read-only until a retry succeeds. An
   * edit on screen not yet saved is kept there and saved with the fetched
   * document, or written as it is when the page leaves the project.
   */
  private failure: LoadFailure | null = null;
  private readonly failureListeners = new Set<() => void>();
  private readonly save: Debounced<PendingSave>;
  private readonly title: Debounced<string>;
  private readonly textSync: Debounced<string>;
  private readonly stops: Array<() => void> = [];

  constructor(
    private readonly editor: Editor,
    private readonly deps: SessionDeps,
  ) {
    this.save = new Debounced(SAVE_DELAY_MS, (pending) => this.write(pending));
    this.title = new Debounced(TITLE_DELAY_MS, (projectId) => this.applyTitle(projectId));
    this.textSync = new Debounced(TEXT_SYNC_DELAY_MS, (projectId) => this.syncTexts(projectId));
    const onUpdate = ({ transaction }: { transaction: Transaction }) => this.edited(transaction);
    editor.on("update", onUpdate);
    this.stops.push(() => editor.off("update", onUpdate));
    this.stops.push(deps.store.subscribe((state, previous) => this.storeChanged(state, previous)));
  }

  private project(state: MirrorState = this.deps.store.state): MirrorProject | undefined {
    return this.projectId ? state.projects.find((p) => p.id === this.projectId) : undefined;
  }

  private tasks(): readonly MirrorTask[] {
    return this.project()?.tasks ?? [];
  }

  /** Shows a project: the previous one's pending save is written, its other timers dropped. */
  async show(projectId: string): Promise<void> {
    if (projectId === this.projectId) return;
    // Leaving mid-fetch: the edit is written rather than dropped.
    this.remoteFetch = false;
    this.writeHeldEdit();
    this.save.flush();
    this.title.cancel();
    this.textSync.cancel();
    this.cancelReconcile();
    this.projectId = null;
    this.baseDoc = null;
    this.editor.setEditable(false, false);
    await this.fetchAndLoad(projectId, false);
  }

  private async fetchAndLoad(projectId: string, keepScroll: boolean): Promise<void> {
    const serial = ++this.loadSerial;
    const tick = this.deps.store.state.remoteSyncTick;
    this.setFailure(null);
    let content: unknown = null;
    try {
      const reply = await this.deps.invoke("getProjectContent", { id: projectId });
      content = reply?.content ?? null;
    } catch (e) {
      console.error("[editor] loading the document failed", e);
      if (serial === this.loadSerial && !this.editor.isDestroyed) {
        // Editing on would write over a document this page has not seen.
        this.remoteFetch = false;
        this.editor.setEditable(false, false);
        this.setFailure({ projectId, remote: keepScroll });
      }
      return;
    }
    // Highlights are matched against the project's tasks as the document loads:
    // against a list not yet here they would all look orphaned.
    await this.deps.store.whenTasksLoaded();
    // A later show or reload has taken over.
    if (serial !== this.loadSerial || this.editor.isDestroyed) return;
    this.remoteFetch = false;
    this.load(projectId, content, tick, keepScroll);
  }

  /**
   * Replaces the editor's content with a stored document: not an edit, not
   * undoable, fresh history. A `remote` load (the shown document rewritten
   * from outside) keeps the scroll position and the caret, and replays an
   * edit not yet saved on top of the new document; where both changed the
   * same stretch, the edit on screen is kept.
   */
  load(projectId: string, stored: unknown, tick = this.deps.store.state.remoteSyncTick, remote = false): void {
    const scroller = remote ? this.deps.scrollElement?.() : null;
    const scrollTop = scroller?.scrollTop ?? 0;
    const { view } = this.editor;
    const before = view.state;
    const sameProject = projectId === this.projectId;
    this.projectId = projectId;
    this.knownName = this.project()?.name ?? "";
    this.loadedTick = tick;

    const incoming = readStoredDocument(view.state.schema, stored).doc;
    let doc = incoming;
    let unsaved = false;
    if (remote && sameProject && this.baseDoc && !this.baseDoc.eq(before.doc)) {
      const merged = rebaseLocalEdit(this.baseDoc, before.doc, incoming);
      if (!merged) console.warn("[editor] an unsaved edit overlapped a change from outside; the edit was kept");
      doc = merged ?? before.doc;
      unsaved = !doc.eq(incoming);
    }
    this.baseDoc = incoming;
    const replace = view.state.tr
      .replaceWith(0, view.state.doc.content.size, doc.content)
      .setMeta("preventUpdate", true)
      .setMeta("addToHistory", false);
    view.dispatch(replace);
    // A new state empties the undo history and resets task input mode.
    const loaded = view.state;
    view.updateState(
      EditorState.create({
        doc: loaded.doc,
        selection: remote && sameProject ? carriedSelection(before.doc, before.selection, loaded.doc) : Selection.atStart(loaded.doc),
        storedMarks: loaded.storedMarks,
        plugins: loaded.plugins,
      }),
    );
    this.editor.setEditable(true, false);
    if (scroller) scroller.scrollTop = scrollTop;
    if (unsaved) this.afterEdit(projectId, loaded.doc);
    const healed = healWholeDocument(view.state);
    if (healed) view.dispatch(healed);
    this.reconcileNow();
    this.deps.onLoaded?.(projectId);
  }

  private edited(transaction: Transaction): void {
    const projectId = this.projectId;
    if (!projectId) return;
    const doc = this.editor.state.doc;
    this.afterEdit(projectId, doc);
    const region = changeRegion(transaction.before, doc);
    this.editsSinceReconcile++;
    if (regionTouchesTasks(region)) {
      this.reconcileWanted = true;
      this.localEdits = region?.singleBlock ? { region: region.new, oldTaskIds: region.oldTaskIds } : null;
    }
    this.scheduleReconcile();
  }

  /** The save, title and text-sync timers every change of the shown document starts. */
  private afterEdit(projectId: string, doc: PMNode): void {
    this.save.schedule({ projectId, doc });
    const title = documentTitle(doc);
    if (title && title !== this.knownName) this.title.schedule(projectId);
    else this.title.cancel();
    this.textSync.schedule(projectId);
  }

  private scheduleReconcile(): void {
    if (this.reconcileTimer !== null) return;
    const projectId = this.projectId;
    this.reconcileTimer = setTimeout(() => {
      this.reconcileTimer = null;
      if (projectId === this.projectId) this.reconcileIfNeeded();
    }, 0);
  }

  private cancelReconcile(): void {
    if (this.reconcileTimer !== null) clearTimeout(this.reconcileTimer);
    this.reconcileTimer = null;
  }

  /** Skips the walk when no edit touched a highlight and the task list is the one last reconciled. */
  private reconcileIfNeeded(): void {
    const tasksChanged = this.tasks() !== this.reconciledTasks;
    if (!this.reconcileWanted && !tasksChanged) {
      this.editsSinceReconcile = 0;
      return;
    }
    // A single edit inside one block with the task list unchanged is checked
    // on that block alone; anything else walks the whole document.
    const local = !tasksChanged && this.editsSinceReconcile === 1 ? this.localEdits : null;
    this.reconcileNow(local ?? undefined);
  }

  reconcileNow(local?: LocalChange): void {
    const projectId = this.projectId;
    if (!projectId || this.editor.isDestroyed) return;
    if (!hasAllTasks(this.deps.store.state)) {
      // Done once the tasks are in (storeChanged).
      this.reconcileWanted = true;
      return;
    }
    this.reconcileWanted = false;
    this.localEdits = null;
    this.editsSinceReconcile = 0;
    const { view } = this.editor;
    reconcileTasks(view.state, (tr) => view.dispatch(tr), projectId, this.tasks(), this.deps.store, local);
    this.reconciledTasks = this.tasks();
  }

  private applyTitle(projectId: string): void {
    if (projectId !== this.projectId) return;
    const title = documentTitle(this.editor.state.doc);
    if (!title || title === this.knownName) return;
    this.knownName = title;
    this.deps.invoke("renameProject", { id: projectId, name: title }).catch((e: unknown) => console.error("[editor] rename failed", e));
  }

  private syncTexts(projectId: string): void {
    if (projectId !== this.projectId || !hasAllTasks(this.deps.store.state)) return;
    syncTaskTexts(this.editor.state.doc, projectId, this.tasks(), this.deps.store);
  }

  private write({ projectId, doc }: PendingSave): void {
    if (projectId === this.projectId) {
      // Written over a change from outside it would undo that change; the fetch replays it instead.
      if (this.remoteFetch) return;
      this.baseDoc = doc;
    }
    this.deps
      .invoke("updateProjectContent", { id: projectId, document: doc.toJSON() })
      .catch((e: unknown) => console.error("[editor] save failed", e));
  }

  private storeChanged(state: MirrorState, previous: MirrorState): void {
    const project = this.project(state);
    if (!project) return;
    if (hasAllTasks(state) && !hasAllTasks(previous) && this.reconcileWanted) this.scheduleReconcile();
    if (project !== this.project(previous)) this.knownName = project.name;
    if (state.remoteSyncTick !== previous.remoteSyncTick && state.remoteSyncTick !== this.loadedTick) this.reloadRemote();
  }

  /**
   * The shown document was replaced from outside (sync, MCP). No save goes
   * out until the new document is here, so none can overwrite it; an edit
   * not yet saved is replayed on top of it and saved then.
   */
  reloadRemote(): void {
    const projectId = this.projectId;
    if (!projectId) return;
    this.save.cancel();
    this.title.cancel();
    this.textSync.cancel();
    this.remoteFetch = true;
    void this.fetchAndLoad(projectId, true);
  }

  /** The failed fetch the page shows with a Retry, or null. */
  get loadFailure(): LoadFailure | null {
    return this.failure;
  }

  /** `listener` runs whenever `loadFailure` changes; returns the function that stops it. */
  onLoadFailure(listener: () => void): () => void {
    this.failureListeners.add(listener);
    return () => this.failureListeners.delete(listener);
  }

  /** Fetches the failed document again; an edit kept on screen is merged with it and saved. */
  retry(): void {
    const failed = this.failure;
    if (!failed || this.editor.isDestroyed) return;
    if (!failed.remote) {
      void this.fetchAndLoad(failed.projectId, false);
      return;
    }
    if (failed.projectId !== this.projectId) return;
    this.remoteFetch = true;
    void this.fetchAndLoad(failed.projectId, true);
  }

  private setFailure(next: LoadFailure | null): void {
    if (this.failure === next) return;
    this.failure = next;
    for (const listener of [...this.failureListeners]) listener();
  }

  /**
   * After a failed reload the edit on screen is still unsaved; leaving, the
   * page writes it as it is (the change from outside it could not fetch is
   * the one given up, as where both changed the same stretch).
   */
  private writeHeldEdit(): void {
    const failed = this.failure;
    if (!failed?.remote || failed.projectId !== this.projectId || !this.baseDoc) return;
    const doc = this.editor.state.doc;
    if (this.baseDoc.eq(doc)) return;
    console.warn("[editor] the changed document could not be fetched; the edit on screen is written as it is");
    this.write({ projectId: failed.projectId, doc });
  }

  /** Sends the pending edit, rename and task text sync now (page hidden or closing, Markdown export). */
  flush(): void {
    this.writeHeldEdit();
    this.save.flush();
    this.title.flush();
    this.textSync.flush();
  }

  get hasPendingSave(): boolean {
    return this.save.pending;
  }

  destroy(): void {
    this.remoteFetch = false;
    this.writeHeldEdit();
    this.save.flush();
    this.title.cancel();
    this.textSync.cancel();
    this.cancelReconcile();
    this.loadSerial++;
    this.failureListeners.clear();
    for (const stop of this.stops.splice(0)) stop();
  }
}

/** The selection of `before` carried into `after` through their difference, clamped to valid places. */
function carriedSelection(before: PMNode, selection: Selection, after: PMNode): Selection {
  const map = mappingBetween(before, after);
  const anchor = Math.min(map.map(selection.anchor), after.content.size);
  const head = Math.min(map.map(selection.head), after.content.size);
  try {
    return TextSelection.between(after.resolve(anchor), after.resolve(head));
  } catch {
    return Selection.atStart(after);
  }
}
