import type { CommandArgList, CommandName, Invoke } from "../bridge";

/**
 * Tells the core's sync engine what only the page knows: the window gained
 * focus, the browser came back online or went offline, and whether the page
 * is visible (the 90-second sync runs only while it is). Failures are logged
 * and otherwise ignored: the engine's other triggers still run.
 */
export type { Invoke };

export interface TriggerTarget {
  addEventListener(type: string, listener: () => void): void;
  removeEventListener(type: string, listener: () => void): void;
}

export interface TriggerEnvironment {
  window: TriggerTarget;
  document: TriggerTarget & { visibilityState: string };
  navigator: { onLine: boolean };
}

/** Starts reporting; returns a function that stops it. */
export function startSyncTriggers(invoke: Invoke, env: TriggerEnvironment = defaultEnvironment()): () => void {
  const send = <K extends CommandName>(name: K, ...args: CommandArgList<K>) => {
    invoke(name, ...args).catch((e) => console.error(`[sync] ${name} failed`, e));
  };
  const onFocus = () => send("syncWindowFocused", {});
  const onOnline = () => send("syncOnline", { online: true });
  const onOffline = () => send("syncOnline", { online: false });
  const onVisibility = () => send("syncPageVisible", { visible: env.document.visibilityState === "visible" });

  env.window.addEventListener("focus", onFocus);
  env.window.addEventListener("online", onOnline);
  env.window.addEventListener("offline", onOffline);
  env.document.addEventListener("visibilitychange", onVisibility);
  // The state at start, so that the core does not assume it.
  onVisibility();
  if (!env.navigator.onLine) onOffline();

  return () => {
    env.window.removeEventListener("focus", onFocus);
    env.window.removeEventListener("online", onOnline);
    env.window.removeEventListener("offline", onOffline);
    env.document.removeEventListener("visibilitychange", onVisibility);
  };
}

function defaultEnvironment(): TriggerEnvironment {
  return { window, document, navigator };
}
