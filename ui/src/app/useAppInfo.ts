import { useEffect, useState } from "react";
import { getBridge } from "../bridge";

export interface AppInfo {
  name: string;
  version: string;
  identifier: string;
  description: string;
}

export type ConnectionState =
  | { phase: "connecting" }
  | { phase: "ready"; info: AppInfo; pages: number }
  | { phase: "failed"; error: string };

/** Asks the core who it is, then tells it this page is ready to receive events. */
export function useAppInfo(): ConnectionState {
  const [state, setState] = useState<ConnectionState>({ phase: "connecting" });
  useEffect(() => {
    const bridge = getBridge();
    let info: AppInfo | null = null;
    const stop = bridge.listen("app:pagesReady", (payload) => {
      const pages = (payload as { count?: number }).count ?? 1;
      if (info) setState({ phase: "ready", info, pages });
    });
    bridge
      .invoke<AppInfo>("appInfo")
      .then((result) => {
        info = result;
        setState({ phase: "ready", info, pages: 1 });
        return bridge.invoke("pageReady", { transport: bridge.kind });
      })
      .catch((e: unknown) => setState({ phase: "failed", error: e instanceof Error ? e.message : String(e) }));
    return stop;
  }, []);
  return state;
}
