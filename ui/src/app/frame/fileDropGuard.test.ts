import { afterEach, describe, expect, it } from "vitest";
import { installFileDropGuard } from "./fileDropGuard";

let stop: (() => void) | null = null;
afterEach(() => {
  stop?.();
  stop = null;
});

function dragEvent(type: "dragover" | "drop", types: string[], takenBy?: "copy") {
  const event = new Event(type, { bubbles: true, cancelable: true });
  const dataTransfer = { types, dropEffect: "move" };
  Object.defineProperty(event, "dataTransfer", { value: dataTransfer });
  const target = document.createElement("div");
  document.body.append(target);
  if (takenBy) {
    target.addEventListener(type, (e) => {
      e.preventDefault();
      dataTransfer.dropEffect = takenBy;
    });
  }
  target.dispatchEvent(event);
  target.remove();
  return { prevented: event.defaultPrevented, dropEffect: dataTransfer.dropEffect };
}

describe("files dropped where no view takes them", () => {
  it.each<[string, "dragover" | "drop", string[], "copy" | undefined, { prevented: boolean; dropEffect: string }]>([
    ["a file dragged over nothing that takes it is refused", "dragover", ["Files"], undefined, { prevented: true, dropEffect: "none" }],
    ["a file dropped there does not open in place of the page", "drop", ["Files"], undefined, { prevented: true, dropEffect: "move" }],
    ["a view that takes files keeps its answer", "dragover", ["Files"], "copy", { prevented: true, dropEffect: "copy" }],
    ["a text drag is left alone", "dragover", ["text/plain"], undefined, { prevented: false, dropEffect: "move" }],
    ["a text drop is left alone", "drop", ["text/plain", "text/html"], undefined, { prevented: false, dropEffect: "move" }],
  ])("%s", (_name, type, types, takenBy, expected) => {
    stop = installFileDropGuard(window);
    expect(dragEvent(type, types, takenBy)).toEqual(expected);
  });
});
