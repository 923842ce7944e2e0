// Which colour settings dialog is open, if any. The settings dialog opens the
// global scope, a project's action menu its project scope.

export type ColorSettingsScope = { scope: "global" } | { scope: "project"; projectId: string };

let open: ColorSettingsScope | null = null;
const listeners = new Set<() => void>();

function set(next: ColorSettingsScope | null): void {
  open = next;
  for (const l of [...listeners]) l();
}

export function openColorSettings(scope: ColorSettingsScope): void {
  set(scope);
}

export function closeColorSettings(): void {
  set(null);
}

export function getColorSettingsScope(): ColorSettingsScope | null {
  return open;
}

export function subscribeColorSettings(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
