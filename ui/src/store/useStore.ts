import { useSyncExternalStore } from "react";
import { getBridge } from "../bridge";
import { reloadOnRequest } from "./reloadOnRequest";
import { StoreMirror } from "./storeMirror";
import type { MirrorState } from "./types";

let shared: StoreMirror | null = null;

/** The page's one mirror, started on first use. */
export function getStoreMirror(): StoreMirror {
  if (!shared) {
    shared = new StoreMirror(getBridge());
    reloadOnRequest(getBridge());
    shared.start().catch((e: unknown) => console.error("[store] snapshot failed", e));
  }
  return shared;
}

/** Reads a slice of the mirror and re-renders when that slice changes identity. */
export function useStore<T>(select: (state: MirrorState) => T): T {
  const mirror = getStoreMirror();
  return useSyncExternalStore(
    (notify) => mirror.subscribe(() => notify()),
    () => select(mirror.state),
  );
}
