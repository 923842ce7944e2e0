import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { applyLanguage } from "../shell/i18n";
import { askConfirm, getPendingConfirm } from "./confirm";
import { ConfirmDialog } from "./ConfirmDialog";
import { ConfirmHost } from "./ConfirmHost";

afterEach(() => {
  getPendingConfirm()?.answer(false);
  cleanup();
  applyLanguage("en");
});

/** The host with an opener button focused, as after the click that asked the question. */
function ask(message: string) {
  render(
    <>
      <button type="button">opener</button>
      <ConfirmHost />
    </>,
  );
  const opener = screen.getByText("opener");
  opener.focus();
  let answer: boolean | null = null;
  act(() => {
    void askConfirm(message).then((yes) => (answer = yes));
  });
  return { opener, answer: async () => (await act(() => Promise.resolve()), answer) };
}

describe("the shared confirmation", () => {
  it.each([
    ["en", "OK", "Cancel"],
    ["ru", "ОК", "Отмена"],
  ] as const)("speaks the interface language (%s)", (language, ok, cancel) => {
    applyLanguage(language);
    ask("Continue?");
    const dialog = screen.getByTestId("confirm-dialog");
    expect([...dialog.querySelectorAll("button")].map((b) => b.textContent)).toEqual([cancel, ok]);
    // The confirming button has the focus first.
    expect(document.activeElement?.textContent).toBe(ok);
  });

  it("keeps Tab inside itself", () => {
    ask("Continue?");
    const dialog = screen.getByTestId("confirm-dialog");
    for (let i = 0; i < 3; i++) {
      fireEvent.keyDown(document.activeElement!, { key: "Tab" });
      expect(dialog.contains(document.activeElement)).toBe(true);
    }
  });

  it.each<[string, () => void, boolean]>([
    ["OK", () => fireEvent.click(screen.getByText("OK")), true],
    ["Cancel", () => fireEvent.click(screen.getByText("Cancel")), false],
    ["Escape", () => fireEvent.keyDown(document.activeElement!, { key: "Escape" }), false],
    ["the backdrop", () => fireEvent.mouseDown(screen.getByTestId("confirm-dialog").parentElement!), false],
  ])("answered by %s, gives the focus back to its opener", async (_how, answerIt, yes) => {
    const { opener, answer } = ask("Continue?");
    act(answerIt);
    expect(await answer()).toBe(yes);
    expect(screen.queryByTestId("confirm-dialog")).toBeNull();
    expect(document.activeElement).toBe(opener);
  });
});

it("gives the focus to the button that asked when the click did not focus it", () => {
  const { rerender } = render(
    <>
      <button type="button">trash</button>
      <input aria-label="elsewhere" />
    </>,
  );
  const trash = screen.getByText("trash");
  // Engines that do not focus a clicked button leave the focus where it was.
  screen.getByLabelText("elsewhere").focus();
  const dialog = (open: boolean) => (
    <>
      <button type="button">trash</button>
      <input aria-label="elsewhere" />
      {open && (
        <ConfirmDialog
          title="Delete task?"
          confirmLabel="Delete"
          cancelLabel="Cancel"
          returnFocus={trash}
          onConfirm={() => {}}
          onCancel={() => {}}
        />
      )}
    </>
  );
  rerender(dialog(true));
  rerender(dialog(false));
  expect(document.activeElement).toBe(trash);
});
