let open = false;
const listeners = new Set<() => void>();

function set(next: boolean): void {
  if (open === next) return;
  open = next;
  for (const l of [...listeners]) l();
}

export const openSearchPalette = () => set(true);
export const closeSearchPalette = () => set(false);
export const isSearchPaletteOpen = () => open;

export function subscribeSearchPalette(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
