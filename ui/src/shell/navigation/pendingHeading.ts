// The search palette records a heading to open; the project page takes it
// once its editor is ready (and on every announcement while it is open).
export interface PendingHeading {
  projectId: string;
  /** 0-based index among the document's headings with non-blank text. */
  occurrence: number;
}

export const PENDING_HEADING_EVENT = "velmora:pending-heading";

let pending: PendingHeading | null = null;

export function setPendingHeading(heading: PendingHeading): void {
  pending = heading;
  window.dispatchEvent(new Event(PENDING_HEADING_EVENT));
}

export function peekPendingHeading(): PendingHeading | null {
  return pending;
}

/** Returns and clears the record when it belongs to `projectId`. */
export function takePendingHeading(projectId: string): PendingHeading | null {
  if (!pending || pending.projectId !== projectId) return null;
  const heading = pending;
  pending = null;
  return heading;
}
