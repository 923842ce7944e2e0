import { act, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { applyLanguage, useT } from "./index";

function Label() {
  const { language, t, tn } = useT();
  return (
    <p data-testid="label">
      {language}: {t("common.cancel")} / {tn("units.project", 22)}
    </p>
  );
}

afterEach(() => {
  applyLanguage("en");
});

describe("useT", () => {
  it("draws the view again when the language changes", () => {
    applyLanguage("en");
    render(<Label />);
    expect(screen.getByTestId("label").textContent).toBe("en: Cancel / 22 projects");
    act(() => {
      applyLanguage("ru");
    });
    expect(screen.getByTestId("label").textContent).toBe("ru: Отмена / 22 проекта");
  });
});
