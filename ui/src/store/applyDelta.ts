import type { ListDelta, MirrorProject, MirrorState, MirrorTask, StoreDelta } from "./types";

interface WithId {
  id: string;
}

/**
 * Applies one list change in the core's order: remove, then upsert (in place,
 * or appended when new), then the full order when given. Returns the same
 * array when nothing changed, so subscribers can compare by reference.
 */
export function applyListDelta<T extends WithId>(list: T[], delta: ListDelta<T> | undefined, keep?: (old: T, next: T) => T): T[] {
  if (!delta) return list;
  let out = list;
  if (delta.remove?.length) {
    const gone = new Set(delta.remove);
    out = out.filter((item) => !gone.has(item.id));
  }
  if (delta.upsert?.length) {
    out = out === list ? [...list] : out;
    // Most deltas touch one or two records of a list that may hold thousands:
    // scanning for those beats indexing every record first.
    const index = delta.upsert.length > 8 ? new Map(out.map((item, i) => [item.id, i])) : null;
    for (const next of delta.upsert) {
      const at = index ? index.get(next.id) : out.findIndex((item) => item.id === next.id);
      if (at === undefined || at < 0) {
        index?.set(next.id, out.length);
        out.push(next);
      } else {
        out[at] = keep ? keep(out[at]!, next) : next;
      }
    }
  }
  if (delta.order) {
    const byId = new Map(out.map((item) => [item.id, item]));
    const ordered = delta.order.map((id) => byId.get(id)).filter((item): item is T => item !== undefined);
    // Records the order does not name stay at the end rather than vanish.
    const named = new Set(delta.order);
    out = [...ordered, ...out.filter((item) => !named.has(item.id))];
  }
  return out;
}

/** A project upsert without tasks keeps the tasks the mirror already holds. */
function keepTasks(old: MirrorProject, next: MirrorProject): MirrorProject {
  return next.tasks === undefined ? { ...next, tasks: old.tasks } : next;
}

function applyTaskDeltas(projects: MirrorProject[], tasks: Record<string, ListDelta<MirrorTask>>): MirrorProject[] {
  let changed = false;
  const out = projects.map((project) => {
    const delta = tasks[project.id];
    if (!delta) return project;
    const nextTasks = applyListDelta(project.tasks ?? [], delta);
    if (nextTasks === project.tasks) return project;
    changed = true;
    return { ...project, tasks: nextTasks };
  });
  return changed ? out : projects;
}

/** Whether the projects' tasks are in (a fresh snapshot brings them after its lists). */
export const hasAllTasks = (state: MirrorState): boolean => state.tasksLoaded !== false;

/** A snapshot whose projects came without tasks: empty lists until `withAllTasks` fills them. */
export function withoutTasks(snapshot: MirrorState): MirrorState {
  const empty = (list: MirrorProject[]) => list.map((p) => (p.tasks ? p : { ...p, tasks: [] }));
  return { ...snapshot, projects: empty(snapshot.projects), trashedProjects: empty(snapshot.trashedProjects), tasksLoaded: false };
}

/** The state with every project's tasks as the core sent them ({projectId: tasks}). */
export function withAllTasks(state: MirrorState, tasks: Record<string, MirrorTask[]>): MirrorState {
  const fill = (list: MirrorProject[]) => list.map((p) => ({ ...p, tasks: tasks[p.id] ?? [] }));
  return { ...state, projects: fill(state.projects), trashedProjects: fill(state.trashedProjects), tasksLoaded: true };
}

/** The state after one "store:changed" delta; unchanged fields keep their identity. */
export function applyDelta(state: MirrorState, delta: StoreDelta): MirrorState {
  const next: MirrorState = { ...state };
  next.projects = applyListDelta(state.projects, delta.projects, keepTasks);
  next.trashedProjects = applyListDelta(state.trashedProjects, delta.trashedProjects, keepTasks);
  next.folders = applyListDelta(state.folders, delta.folders);
  next.trashedFolders = applyListDelta(state.trashedFolders, delta.trashedFolders);
  if (delta.tasks) {
    next.projects = applyTaskDeltas(next.projects, delta.tasks);
    next.trashedProjects = applyTaskDeltas(next.trashedProjects, delta.tasks);
  }
  for (const [field, value] of Object.entries(delta.fields ?? {})) next[field] = value;
  return next;
}
