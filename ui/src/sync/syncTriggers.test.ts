import { describe, expect, it, vi } from "vitest";
import { startSyncTriggers, type TriggerEnvironment } from "./syncTriggers";

function fakeEnvironment(onLine = true, visibilityState = "visible") {
  const target = () => {
    const listeners = new Map<string, Set<() => void>>();
    return {
      addEventListener: (type: string, l: () => void) => {
        if (!listeners.has(type)) listeners.set(type, new Set());
        listeners.get(type)!.add(l);
      },
      removeEventListener: (type: string, l: () => void) => listeners.get(type)?.delete(l),
      fire: (type: string) => listeners.get(type)?.forEach((l) => l()),
    };
  };
  const win = target();
  const doc = Object.assign(target(), { visibilityState });
  const env: TriggerEnvironment = { window: win, document: doc, navigator: { onLine } };
  return { env, win, doc };
}

describe("startSyncTriggers", () => {
  it("reports the state at start and every later change", () => {
    const invoke = vi.fn().mockResolvedValue(null);
    const { env, win, doc } = fakeEnvironment(false, "hidden");
    startSyncTriggers(invoke, env);
    expect(invoke.mock.calls).toEqual([
      ["syncPageVisible", { visible: false }],
      ["syncOnline", { online: false }],
    ]);
    invoke.mockClear();

    win.fire("focus");
    win.fire("online");
    doc.visibilityState = "visible";
    doc.fire("visibilitychange");
    win.fire("offline");
    expect(invoke.mock.calls).toEqual([
      ["syncWindowFocused", {}],
      ["syncOnline", { online: true }],
      ["syncPageVisible", { visible: true }],
      ["syncOnline", { online: false }],
    ]);
  });

  it("stops reporting, and a failing call does not throw", async () => {
    const invoke = vi.fn().mockRejectedValue(new Error("no core"));
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const { env, win } = fakeEnvironment();
    const stop = startSyncTriggers(invoke, env);
    await Promise.resolve();
    stop();
    invoke.mockClear();
    win.fire("focus");
    expect(invoke).not.toHaveBeenCalled();
    await new Promise((r) => setTimeout(r, 0));
    expect(error).toHaveBeenCalled();
    error.mockRestore();
  });
});
