import { describe, expect, it } from "vitest";
import { Bridge } from "./bridge";
import type { InvokeReply, Transport } from "./types";

function recordingBridge(results: Record<string, unknown> = {}) {
  const calls: Array<{ name: string; args: Record<string, unknown> }> = [];
  const transport: Transport = {
    kind: "browser",
    async invoke(name, args): Promise<InvokeReply> {
      calls.push({ name, args });
      return { ok: true, result: results[name] ?? null };
    },
    connect: () => () => {},
  };
  return { bridge: new Bridge(transport), calls };
}

describe("typed commands", () => {
  it("sends the arguments as given, {} for a command called without any, and hands back the result", async () => {
    const { bridge, calls } = recordingBridge({ addProject: "p9" });
    const id: string = await bridge.invoke("addProject", { name: "Plan", kind: "canvas" });
    await bridge.invoke("hydrate");
    await bridge.invoke("getSnapshot");
    expect(id).toBe("p9");
    expect(calls).toEqual([
      { name: "addProject", args: { name: "Plan", kind: "canvas" } },
      { name: "hydrate", args: {} },
      { name: "getSnapshot", args: {} },
    ]);
  });

  it("refuses, when compiled, the calls the core would refuse or answer otherwise", () => {
    const { bridge } = recordingBridge();
    // Never run: the type check is the test.
    const mistakes = async () => {
      // @ts-expect-error a misspelt name
      await bridge.invoke("addProjet", { name: "Plan" });
      // @ts-expect-error a required argument left out
      await bridge.invoke("renameProject", { id: "p1" });
      // @ts-expect-error every argument left out of a command that requires some
      await bridge.invoke("deleteProject");
      // @ts-expect-error an argument of the wrong type
      await bridge.invoke("syncOnline", { online: "yes" });
      // @ts-expect-error an argument the command does not take
      await bridge.invoke("hydrate", { force: true });
      // @ts-expect-error null for an id the core requires (the folder id may be null)
      await bridge.invoke("moveProjectToFolder", { projectId: null, folderId: null });
      // @ts-expect-error the result read as what it is not
      const count: number = await bridge.invoke("addProject", { name: "Plan" });
      return count;
    };
    expect(mistakes).toBeTypeOf("function");
  });
});
