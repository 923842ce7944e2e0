import { describe, expect, it, vi } from "vitest";
import { invoke } from "../../bridge";
import { flushBeforeClose, onPageClosing } from "./pageClosing";

// The desktop window's message handler, answering every command in order.
const sent: Array<{ name: string; args: Record<string, unknown> }> = [];
const sentNames = () => sent.map((m) => m.name);
window.webkit = {
  messageHandlers: {
    velmora: {
      postMessage: async (message: unknown) => {
        sent.push(message as { name: string; args: Record<string, unknown> });
        return { ok: true, result: null };
      },
    },
  },
};

describe("flushing before the window closes", () => {
  it("sends what every owner holds back, then asks the core to flush, and a failing owner does not stop the others", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const stops = [
      onPageClosing(() => void invoke("updateProjectContent", { id: "p1", document: { type: "doc" } })),
      onPageClosing(() => {
        throw new Error("editor gone");
      }),
      onPageClosing(() => void invoke("renameProject", { id: "p1", name: "Plan" })),
    ];
    sent.length = 0;
    await flushBeforeClose();
    expect(sentNames()).toEqual(["updateProjectContent", "renameProject", "flushPendingWrites"]);

    for (const stop of stops) stop();
    sent.length = 0;
    await flushBeforeClose();
    expect(sentNames()).toEqual(["flushPendingWrites"]);
  });

  it("waits for the key presses the window has handed over before it flushes", async () => {
    const typed: string[] = [];
    const stop = onPageClosing(() => void invoke("renameProject", { id: "p1", name: typed.join("") }));
    const press = (key: string) => {
      window.dispatchEvent(new KeyboardEvent("keydown", { key }));
      typed.push(key);
    };
    // The first presses of this page: the window has handed over three, two are still on their way.
    press("a");
    sent.length = 0;
    const closing = flushBeforeClose(3);
    setTimeout(() => press("b"), 30);
    setTimeout(() => press("c"), 60);
    await closing;
    expect(sent).toEqual([
      { name: "renameProject", args: { id: "p1", name: "abc" } },
      { name: "flushPendingWrites", args: {} },
    ]);
    stop();
  });
});
