import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { Menu, MenuItem } from "./Menu";
import { Modal } from "./Modal";
import { pointAnchor } from "./placement";
import { Popover } from "./Popover";

afterEach(() => cleanup());

type Kind = "popover" | "held" | "menu" | "modal";

function Layer({ kind, label, onClose }: { kind: Kind; label: string; onClose: () => void }) {
  if (kind === "modal") {
    return (
      <Modal title={`${label} dialog`} onClose={onClose}>
        <button type="button">{label}</button>
      </Modal>
    );
  }
  if (kind === "menu") {
    return (
      <Menu x={10} y={10} onClose={onClose}>
        <MenuItem onSelect={() => {}}>{label}</MenuItem>
      </Menu>
    );
  }
  return (
    <Popover anchor={pointAnchor(10, 10)} onClose={onClose} holdOutside={kind === "held"}>
      <button type="button">{label}</button>
    </Popover>
  );
}

/** The first `count` layers of `kinds`, each closing itself when asked. */
function Layers({ kinds, count }: { kinds: readonly Kind[]; count: number }) {
  const [closed, setClosed] = useState<number[]>([]);
  return (
    <>
      <button type="button">outside</button>
      {kinds
        .slice(0, count)
        .map((kind, i) =>
          closed.includes(i) ? null : <Layer key={i} kind={kind} label={`layer ${i}`} onClose={() => setClosed((c) => [...c, i])} />,
        )}
    </>
  );
}

/** Opens the layers one after another, as a user would. */
function openInOrder(kinds: readonly Kind[]) {
  const { rerender } = render(<Layers kinds={kinds} count={1} />);
  for (let n = 2; n <= kinds.length; n++) rerender(<Layers kinds={kinds} count={n} />);
}

const openLayers = (kinds: readonly Kind[]) => kinds.map((_, i) => i).filter((i) => screen.queryByText(`layer ${i}`) !== null);

type Action = "escape" | "outside" | `inside ${number}` | `backdrop ${number}`;

function perform(action: Action): void {
  if (action === "escape") {
    fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    return;
  }
  if (action === "outside") {
    fireEvent.mouseDown(screen.getByText("outside"));
    return;
  }
  const [where, index] = action.split(" ");
  const inside = screen.getByText(`layer ${index}`);
  fireEvent.mouseDown(where === "backdrop" ? inside.closest(".modal-backdrop")! : inside);
}

describe("dismiss stack: popovers, menus and dialogs close innermost first", () => {
  it.each<[string, Kind[], Action, number[]]>([
    ["Escape closes only the innermost popover", ["popover", "popover"], "escape", [0]],
    ["a press in the outer popover closes the inner one", ["popover", "popover"], "inside 0", [0]],
    ["a press in the inner popover closes nothing", ["popover", "popover"], "inside 1", [0, 1]],
    ["a press outside closes every popover", ["popover", "menu"], "outside", []],
    ["a popover holding outside presses keeps itself open", ["held", "popover"], "outside", [0]],
    ["Escape closes a menu", ["menu"], "escape", []],
    ["Escape closes the popover above a dialog, not the dialog", ["modal", "popover"], "escape", [0]],
    ["a press in the dialog closes the popover above it", ["modal", "popover"], "inside 0", [0]],
    ["the dialog's backdrop closes it and the popover above", ["modal", "popover"], "backdrop 0", []],
    ["Escape closes a dialog, not the popover beneath it", ["popover", "modal"], "escape", [0]],
    ["a press in a dialog leaves the popover beneath it open", ["popover", "modal"], "inside 1", [0, 1]],
    ["a dialog's backdrop closes the dialog alone", ["popover", "modal"], "backdrop 1", [0]],
    ["Escape closes only the top dialog", ["modal", "modal"], "escape", [0]],
    ["an outside press never closes a dialog", ["modal"], "outside", [0]],
  ])("%s", (_name, kinds, action, stillOpen) => {
    openInOrder(kinds);
    expect(openLayers(kinds)).toEqual(kinds.map((_, i) => i));
    perform(action);
    expect(openLayers(kinds)).toEqual(stillOpen);
  });

  it("Escape handled by a layer does not reach the page beneath", () => {
    const reached: string[] = [];
    const listener = (e: KeyboardEvent) => reached.push(e.key);
    document.addEventListener("keydown", listener);
    try {
      openInOrder(["popover"]);
      perform("escape");
      perform("escape");
    } finally {
      document.removeEventListener("keydown", listener);
    }
    expect(reached).toEqual(["Escape"]);
  });
});

describe("dialog focus", () => {
  function Opener() {
    const [open, setOpen] = useState(false);
    const [inner, setInner] = useState(false);
    return (
      <>
        <button type="button" onClick={() => setOpen(true)}>
          opener
        </button>
        {open && (
          <Modal title="outer" onClose={() => setOpen(false)}>
            <button type="button" onClick={() => setInner(true)}>
              more
            </button>
            <button type="button">second</button>
          </Modal>
        )}
        {inner && (
          <Modal title="inner" onClose={() => setInner(false)}>
            <input aria-label="name" data-autofocus />
            <button type="button">save</button>
          </Modal>
        )}
      </>
    );
  }

  it("takes the focus, keeps Tab in the top dialog and gives the focus back as each closes", () => {
    render(<Opener />);
    const opener = screen.getByText("opener");
    opener.focus();
    fireEvent.click(opener);
    const more = screen.getByText("more");
    expect(document.activeElement).toBe(more);

    fireEvent.click(more);
    expect(document.activeElement).toBe(screen.getByLabelText("name"));
    fireEvent.keyDown(document.activeElement!, { key: "Tab" });
    expect(document.activeElement).toBe(screen.getByText("save"));
    fireEvent.keyDown(document.activeElement!, { key: "Tab" });
    expect(document.activeElement).toBe(screen.getByLabelText("name"));

    perform("escape");
    expect(screen.queryByText("save")).toBeNull();
    expect(document.activeElement).toBe(more);
    perform("escape");
    expect(screen.queryByText("more")).toBeNull();
    expect(document.activeElement).toBe(opener);
  });
});
