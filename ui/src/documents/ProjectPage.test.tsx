import type { Editor, JSONContent } from "@tiptap/core";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { emptyMirrorState } from "../store";
import { ProjectPage } from "./ProjectPage";
import { doc, installSharedCore, p, project } from "./testing/editorFixture";

// The page reaches the core only through the shared bridge: this core keeps
// documents and pictures in memory and records every command.
const documents: Record<string, JSONContent> = {};
const core = installSharedCore({
  getSnapshot: () => ({ ...emptyMirrorState(), projects: [project("p1")], hydrated: true, activeProjectId: "p1" }),
  getProjectContent: ({ id }) => ({ content: documents[id as string] ?? null }),
  updateProjectContent: ({ id, document }) => {
    documents[id as string] = document as JSONContent;
    return null;
  },
  storeImage: ({ dataUrl }) => ({ hash: `h${String(dataUrl).length}`.padEnd(64, "0"), ref: "" }),
});

beforeEach(() => {
  core.calls.length = 0;
  documents.p1 = doc(p("first"), p("second"));
});
afterEach(() => cleanup());

const texts = (json: JSONContent | undefined) => (json?.content ?? []).map((b) => (b.type === "image" ? `[${b.attrs?.alt}]` : (b.content ?? []).map((c) => c.text).join("")));

/** The page once its document is loaded and editable; the editor is the one the page built. */
async function openPage(loadedText = "firstsecond") {
  render(<ProjectPage projectId="p1" />);
  const page = screen.getByTestId("project-page");
  const dom = await waitFor(() => {
    const el = page.querySelector<HTMLElement>(".ProseMirror[contenteditable=true]");
    expect(el?.textContent).toBe(loadedText);
    return el!;
  });
  const editor = (dom as unknown as { editor: Editor }).editor;
  return { page, dom, editor, scroller: page.querySelector<HTMLElement>(".editor-scroll")! };
}

describe("project page", () => {
  it("a picture from the file chooser is stored through the core and saved as a reference", async () => {
    const { page } = await openPage();
    const input = page.querySelector<HTMLInputElement>('input[type=file][accept="image/*"]')!;
    const file = new File(["pixels"], "chart.png", { type: "image/png" });
    fireEvent.change(input, { target: { files: [file] } });
    await waitFor(() => expect(texts(documents.p1)).toContain("[chart.png]"), { timeout: 2000 });
    const image = documents.p1!.content!.find((b) => b.type === "image")!;
    expect(image.attrs!.src).toMatch(/^velmora-image:\/\/h/);
    expect(core.calls.find((c) => c.name === "storeImage")!.args.dataUrl).toMatch(/^data:image\/png;base64,/);
  });

  it("a pasted picture lands in the document instead of the clipboard's text", async () => {
    const { dom } = await openPage();
    const file = new File(["shot"], "shot.png", { type: "image/png" });
    const event = new Event("paste", { bubbles: true, cancelable: true });
    Object.defineProperty(event, "clipboardData", {
      value: { items: [{ kind: "file", type: "image/png", getAsFile: () => file }], getData: () => "text", types: ["Files"] },
    });
    act(() => void dom.querySelector("p")!.dispatchEvent(event));
    await waitFor(() => expect(texts(documents.p1)).toContain("[shot.png]"), { timeout: 2000 });
    expect(event.defaultPrevented).toBe(true);
  });

  it("Ctrl+Shift+K on selected text opens the link dialog; Enter links the text and the link is saved", async () => {
    documents.p1 = doc(p("read the docs now"));
    const { dom, editor } = await openPage("read the docs now");
    act(() => void editor.commands.setTextSelection({ from: 10, to: 14 }));
    act(() => void dom.dispatchEvent(new KeyboardEvent("keydown", { key: "K", code: "KeyK", keyCode: 75, ctrlKey: true, shiftKey: true, bubbles: true, cancelable: true })));
    const input = within(await screen.findByTestId("link-dialog")).getByRole("textbox");
    fireEvent.change(input, { target: { value: "docs.example.com" } });
    act(() => void fireEvent.submit((input as HTMLInputElement).form!));
    expect(screen.queryByTestId("link-dialog")).toBeNull();
    await waitFor(() => {
      const text = documents.p1!.content![0]!.content!;
      expect(text.map((n) => [n.text, n.marks?.[0]?.attrs?.href ?? null])).toEqual([
        ["read the ", null],
        ["docs", "https://docs.example.com"],
        [" now", null],
      ]);
    });
  });

  it("a change from outside reloads the document and keeps the page's scroll position", async () => {
    const { scroller } = await openPage();
    scroller.scrollTop = 250;
    documents.p1 = doc(p("first"), p("second"), p("added by the assistant"));
    act(() => core.emit("store:changed", { fields: { remoteSyncTick: 7 } }));
    await waitFor(() => expect(screen.getByTestId("project-page").textContent).toContain("added by the assistant"));
    expect(scroller.scrollTop).toBe(250);
  });
});
