import type { Editor, JSONContent } from "@tiptap/core";
import { NodeSelection } from "@tiptap/pm/state";
import { createHash } from "node:crypto";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { resizedSize, type ResizeHandle } from "../editor/imageResize";
import { IMAGE_SCHEME, imageRefFromHash } from "../schema/imageRefs";
import { copyHtml, doc, installSharedCore, makeEditor, p } from "../testing/editorFixture";
import { attachImageDrops } from "./imageDrops";
import { insertImageFile } from "./insertImage";

// The core stores pictures by the SHA-256 of their data URL and answers loads from its table.
const table = new Map<string, string>();
/** Hashes the core answers later, through "image:loaded". */
const late = new Set<string>();
const core = installSharedCore({
  storeImage: ({ dataUrl }) => {
    const hash = createHash("sha256").update(String(dataUrl)).digest("hex");
    table.set(hash, String(dataUrl));
    return { hash, ref: imageRefFromHash(hash) };
  },
  resolveImage: ({ ref }) => {
    const hash = String(ref).slice(IMAGE_SCHEME.length);
    return table.get(hash) ?? (late.has(hash) ? null : "");
  },
});

let editor: Editor | null = null;
let stop: (() => void) | null = null;
beforeEach(() => {
  core.calls.length = 0;
});
afterEach(() => {
  stop?.();
  stop = null;
  editor?.destroy();
  editor = null;
  vi.restoreAllMocks();
});

const png = (name: string, bytes = "PNG-one") => new File([bytes], name, { type: "image/png" });
const text = (name: string) => new File(["hello"], name, { type: "text/plain" });
const dataUrlOf = (bytes: string) => `data:image/png;base64,${Buffer.from(bytes, "utf8").toString("base64")}`;

/** Top-level blocks as [type, text or picture attributes]. */
function blocks(ed: Editor): Array<[string, unknown]> {
  return ((ed.getJSON() as JSONContent).content ?? []).map((b) =>
    b.type === "image" ? ["image", { src: b.attrs!.src, alt: b.attrs!.alt }] : [b.type!, (b.content ?? []).map((c) => c.text).join("")],
  );
}

/** Waits until the file is read, stored through the core and the node inserted. */
const landed = () => vi.waitFor(() => expect(editor!.state.doc.toString()).toContain("image"));

/** The editor inside a page that also has a margin beside the text column. */
function pageEditor(content: JSONContent) {
  ({ editor } = makeEditor(content, { nodeViews: true }));
  const mount = editor.view.dom.parentElement!;
  const page = document.createElement("section");
  pageMargin = document.createElement("div");
  mount.replaceWith(page);
  page.append(pageMargin, mount);
  stop = attachImageDrops(page, mount, editor);
  return editor;
}

let pageMargin: HTMLElement | null = null;
const margin = () => pageMargin!;

function clipboardEvent(type: "paste" | "drop" | "dragover", files: File[]): Event {
  const event = new Event(type, { bubbles: true, cancelable: true });
  if (type === "paste") {
    const items = files.map((f) => ({ kind: "file", type: f.type, getAsFile: () => f }));
    Object.defineProperty(event, "clipboardData", {
      value: { items, getData: (t: string) => (t === "text/plain" ? "pasted text" : ""), types: ["text/plain"] },
    });
  } else {
    Object.defineProperty(event, "dataTransfer", { value: { files, types: ["Files"] } });
  }
  return event;
}

describe("adding a picture", () => {
  it("from the chooser: stored through the core, the node refers to it by hash and carries the file name", async () => {
    pageEditor(doc(p("before"), p("after")));
    await insertImageFile(editor!, png("plan.png"), 8);
    const hash = createHash("sha256").update(dataUrlOf("PNG-one")).digest("hex");
    expect(core.calls.filter((c) => c.name === "storeImage").map((c) => c.args)).toEqual([{ dataUrl: dataUrlOf("PNG-one") }]);
    expect(blocks(editor!)).toEqual([
      ["paragraph", "before"],
      ["image", { src: `velmora-image://${hash}`, alt: "plan.png" }],
      ["paragraph", "after"],
    ]);
  });

  it("the same file twice gives two nodes with one reference", async () => {
    pageEditor(doc(p("x")));
    await insertImageFile(editor!, png("a.png"), 3);
    await insertImageFile(editor!, png("b.png"), 3);
    const srcs = blocks(editor!)
      .filter(([type]) => type === "image")
      .map(([, a]) => (a as { src: string }).src);
    expect(srcs).toHaveLength(2);
    expect(new Set(srcs).size).toBe(1);
  });

  it.each([
    ["paste", [text("notes.txt"), png("shot.png"), png("second.png")]],
    ["drop", [text("notes.txt"), png("shot.png"), png("second.png")]],
    ["drop on the page beside the text column", [png("shot.png")]],
  ] as const)("%s: the first picture goes to the caret and the normal handling is cancelled", async (kind, files) => {
    pageEditor(doc(p("one<a>"), p("two")));
    const onMargin = kind.startsWith("drop on the page");
    const event = clipboardEvent(onMargin ? "drop" : (kind as "paste" | "drop"), [...files]);
    (onMargin ? margin() : editor!.view.dom).dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    await landed();
    expect(blocks(editor!)).toEqual([
      ["paragraph", "one"],
      ["image", { src: expect.stringMatching(/^velmora-image:\/\/[0-9a-f]{64}$/), alt: "shot.png" }],
      ["paragraph", "two"],
    ]);
  });

  it.each([
    ["a paste without a picture", "paste", [text("notes.txt")], true],
    ["a paste into a read-only editor", "paste", [png("shot.png")], false],
  ] as const)("%s is left to the editor", (_name, kind, files, editable) => {
    pageEditor(doc(p("one<a>")));
    editor!.setEditable(editable);
    const event = clipboardEvent(kind, [...files]);
    // The event goes on towards the editor (stopped there: jsdom cannot place a drop).
    const seen = vi.fn((e: Event) => e.stopPropagation());
    editor!.view.dom.addEventListener(kind, seen, true);
    editor!.view.dom.querySelector("p")!.dispatchEvent(event);
    expect(seen).toHaveBeenCalled();
    expect(event.defaultPrevented).toBe(false);
    expect(core.calls.filter((c) => c.name === "storeImage")).toEqual([]);
  });

  // The browser would open such a file in place of the page.
  it.each([
    ["a drop of other files on the text", () => editor!.view.dom.querySelector("p")!, "drop", [text("notes.txt")], true],
    ["a drop of other files beside the text", margin, "drop", [text("notes.txt")], true],
    ["a picture dropped on a read-only page", margin, "drop", [png("shot.png")], false],
    ["a file dragged over the page beside the text", margin, "dragover", [png("shot.png")], true],
  ] as const)("%s is never left to the browser", (_name, target, kind, files, editable) => {
    pageEditor(doc(p("one<a>")));
    editor!.setEditable(editable);
    const event = clipboardEvent(kind, [...files]);
    target().dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    expect(core.calls.filter((c) => c.name === "storeImage")).toEqual([]);
  });

  it("a failed store logs, shows the toast and leaves the document alone", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    pageEditor(doc(p("keep<a>")));
    const before = editor!.getJSON();
    const saved = core.answers.storeImage;
    core.answers.storeImage = () => {
      throw new Error("quota exceeded");
    };
    try {
      expect(await insertImageFile(editor!, png("big.png"))).toBe(false);
    } finally {
      core.answers.storeImage = saved!;
    }
    expect(editor!.getJSON()).toEqual(before);
    expect(logged.mock.calls[0]![0]).toBe("[editor] image insert failed");
    expect(core.calls.filter((c) => c.name === "showToast").map((c) => c.args)).toEqual([
      { message: "Couldn’t add the image — your browser storage may be full.", tone: "error" },
    ]);
  });
});

describe("drawing and copying a picture", () => {
  const image = (src: string, attrs: Record<string, unknown> = {}): JSONContent => ({
    type: "image",
    attrs: { src, alt: "pic", ...attrs },
  });

  it("a reference is drawn once the core resolves it; one it cannot resolve stays empty", async () => {
    table.set("a".repeat(64), "data:image/png;base64,QUFB");
    pageEditor(doc(image(imageRefFromHash("a".repeat(64))), image(imageRefFromHash("f".repeat(64))), p()));
    const [found, missing] = Array.from(editor!.view.dom.querySelectorAll("img"));
    await vi.waitFor(() => expect(found!.getAttribute("src")).toBe("data:image/png;base64,QUFB"));
    expect(missing!.hasAttribute("src")).toBe(false);
  });

  it("a picture the core loads late arrives through its event", async () => {
    const hash = "b".repeat(64);
    late.add(hash);
    pageEditor(doc(image(imageRefFromHash(hash)), p()));
    const img = editor!.view.dom.querySelector("img")!;
    await vi.waitFor(() => expect(core.calls.some((c) => c.name === "resolveImage" && c.args.ref === imageRefFromHash(hash))).toBe(true));
    core.emit("image:loaded", { hash, dataUrl: "data:image/png;base64,TEFURQ==" });
    await vi.waitFor(() => expect(img.getAttribute("src")).toBe("data:image/png;base64,TEFURQ=="));
  });

  it("a late answer for a picture whose source changed meanwhile is not drawn", async () => {
    const hash = "c".repeat(64);
    late.add(hash);
    pageEditor(doc(image(imageRefFromHash(hash)), p()));
    await vi.waitFor(() => expect(core.calls.some((c) => c.name === "resolveImage" && c.args.ref === imageRefFromHash(hash))).toBe(true));
    editor!.view.dispatch(
      editor!.state.tr.setNodeMarkup(0, undefined, { ...editor!.state.doc.child(0).attrs, src: "data:image/png;base64,TkVX" }),
    );
    core.emit("image:loaded", { hash, dataUrl: "data:image/png;base64,T0xE" });
    await new Promise((r) => setTimeout(r, 10));
    expect(editor!.view.dom.querySelector("img")!.getAttribute("src")).toBe("data:image/png;base64,TkVX");
  });

  it("copied HTML carries the picture itself, or no src when it is not at hand", async () => {
    pageEditor(doc(p("x<a>")));
    await insertImageFile(editor!, png("c.png", "copied"), 3);
    const stored = editor!.state.doc.child(1);
    expect(stored.type.name).toBe("image");
    editor!.view.dispatch(editor!.state.tr.setSelection(NodeSelection.create(editor!.state.doc, 3)));
    expect(copyHtml(editor!)).toContain(`src="${dataUrlOf("copied")}"`);

    editor!.commands.setContent(doc(image(imageRefFromHash("9".repeat(64)), { width: 120 }), p()));
    editor!.view.dispatch(editor!.state.tr.setSelection(NodeSelection.create(editor!.state.doc, 0)));
    const html = copyHtml(editor!);
    expect(html).toContain('width="120"');
    expect(html).not.toContain("src=");
  });
});

describe("resize handles", () => {
  it.each([
    // handle, start, dx, dy, expected
    ["se corner 100 px right", "se", [400, 200], 100, 0, [500, 250]],
    ["ne corner 50 px up grows by the ratio", "ne", [400, 200], 0, -50, [500, 250]],
    ["sw corner 60 px left grows", "sw", [400, 200], -60, 0, [460, 230]],
    ["nw corner moving inwards shrinks", "nw", [400, 200], 40, 10, [360, 180]],
    ["the larger of the two moves wins, whatever its sign", "se", [400, 200], 30, -40, [320, 160]],
    ["corner rounding keeps the ratio", "se", [333, 222], 10, 0, [343, 229]],
    ["right edge outward", "e", [400, 200], 25, 0, [425, 200]],
    ["left edge outward", "w", [400, 200], -25, 0, [425, 200]],
    ["left edge dragged right narrows", "w", [400, 200], 25, 0, [375, 200]],
    ["bottom edge outward", "s", [400, 200], 0, 15.4, [400, 215]],
    ["top edge dragged down lowers", "n", [400, 200], 0, 15.6, [400, 184]],
    ["never narrower than 80", "w", [400, 200], 500, 0, [80, 200]],
    ["never lower than 40", "n", [400, 200], 0, 500, [400, 40]],
    ["a corner stops at 80 wide and 40 high", "sw", [300, 100], 500, 0, [80, 40]],
  ] as const)("%s", (_name, handle, [width, height], dx, dy, [w, h]) => {
    expect(resizedSize(handle as ResizeHandle, { width, height }, dx, dy)).toEqual({ width: w, height: h });
  });

  function drag(handle: string, dx: number, dy: number, release = true) {
    const el = editor!.view.dom.querySelector<HTMLElement>(`.image-handle-${handle}`)!;
    el.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true, clientX: 100, clientY: 100 }));
    window.dispatchEvent(new MouseEvent("mousemove", { clientX: 100 + dx / 2, clientY: 100 + dy / 2 }));
    window.dispatchEvent(new MouseEvent("mousemove", { clientX: 100 + dx, clientY: 100 + dy }));
    if (release) window.dispatchEvent(new MouseEvent("mouseup", {}));
  }
  const size = () => {
    const { width, height } = editor!.state.doc.child(0).attrs;
    return [width, height];
  };

  it("dragging a handle of a drawn picture writes its size on every move; releasing ends the drag", () => {
    pageEditor(doc({ type: "image", attrs: { src: "data:image/png;base64,AA", width: 400, height: 200 } }, p()));
    drag("se", 100, 0);
    expect(size()).toEqual([500, 250]);
    window.dispatchEvent(new MouseEvent("mousemove", { clientX: 400, clientY: 100 }));
    expect(size()).toEqual([500, 250]);
    drag("w", -30, 0);
    expect(size()).toEqual([530, 250]);
  });

  it("a picture without a known size starts from 400 × 300", () => {
    pageEditor(doc({ type: "image", attrs: { src: "data:image/png;base64,AA" } }, p()));
    drag("e", 20, 0);
    expect(size()).toEqual([420, 300]);
  });

  it("a read-only editor cannot be resized", () => {
    pageEditor(doc({ type: "image", attrs: { src: "data:image/png;base64,AA", width: 400, height: 200 } }, p()));
    editor!.setEditable(false);
    drag("se", 100, 0);
    expect(size()).toEqual([400, 200]);
  });
});
