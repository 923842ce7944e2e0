import { describe, expect, it, vi } from "vitest";
import { Bridge } from "../bridge/bridge";
import type { Transport } from "../bridge/types";
import { reloadOnRequest } from "./reloadOnRequest";

function bridgeWithEvents() {
  let deliver: (name: string, payload: unknown) => void = () => {};
  const transport: Transport = {
    kind: "browser",
    invoke: async () => ({ ok: true, result: null }),
    connect(d, status) {
      deliver = d;
      status(true);
      return () => {};
    },
  };
  return { bridge: new Bridge(transport), emit: (name: string) => deliver(name, {}) };
}

describe("reloadOnRequest", () => {
  it("reloads once on the core's request and ignores every other event", () => {
    const { bridge, emit } = bridgeWithEvents();
    const reload = vi.fn();
    reloadOnRequest(bridge, reload);
    emit("store:changed");
    expect(reload).not.toHaveBeenCalled();
    emit("app:reload");
    emit("app:reload");
    expect(reload).toHaveBeenCalledTimes(1);
  });

  it("stops listening when asked", () => {
    const { bridge, emit } = bridgeWithEvents();
    const reload = vi.fn();
    reloadOnRequest(bridge, reload)();
    emit("app:reload");
    expect(reload).not.toHaveBeenCalled();
  });
});
