import { describe, expect, it, vi } from "vitest";
import { invoke } from "../../bridge";
import { flushBeforeClose, onPageClosing } from "./pageClosing";

// The desktop window's message handler, answering every command in order.
const sent: string[] = [];
window.webkit = {
  messageHandlers: {
    velmora: {
      postMessage: async (message: unknown) => {
        sent.push((message as { name: string }).name);
        return { ok: true, result: null };
      },
    },
  },
};

describe("flushing before the window closes", () => {
  it("sends what every owner holds back, then asks the core to flush, and a failing owner does not stop the others", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const stops = [
      onPageClosing(() => void invoke("updateProjectContent", {})),
      onPageClosing(() => {
        throw new Error("editor gone");
      }),
      onPageClosing(() => void invoke("renameProject", {})),
    ];
    sent.length = 0;
    await flushBeforeClose();
    expect(sent).toEqual(["updateProjectContent", "renameProject", "flushPendingWrites"]);

    for (const stop of stops) stop();
    sent.length = 0;
    await flushBeforeClose();
    expect(sent).toEqual(["flushPendingWrites"]);
  });
});
