import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { applyLanguage, detectLanguage, getLanguage, initLanguage, LANGUAGES, subscribeLanguage, t } from "./index";

function stubNavigator(language: string | undefined, languages: readonly string[] | undefined) {
  vi.spyOn(navigator, "language", "get").mockReturnValue(language as string);
  vi.spyOn(navigator, "languages", "get").mockReturnValue(languages as readonly string[]);
}

beforeEach(() => {
  localStorage.clear();
  document.documentElement.removeAttribute("lang");
});

afterEach(() => {
  vi.restoreAllMocks();
  applyLanguage("en");
  localStorage.clear();
});

describe("LANGUAGES", () => {
  it("lists English then Russian with their own names", () => {
    expect(LANGUAGES).toEqual([
      { code: "en", nativeName: "English" },
      { code: "ru", nativeName: "Русский" },
    ]);
  });
});

describe("applyLanguage", () => {
  it("makes a supported code current, mirrors it and sets the document's language", () => {
    expect(applyLanguage("ru")).toBe("ru");
    expect(getLanguage()).toBe("ru");
    expect(localStorage.getItem("velmora:lang")).toBe("ru");
    expect(document.documentElement.lang).toBe("ru");
    expect(t("common.cancel")).toBe("Отмена");
  });

  it.each(["de", "RU", "ru-RU", ""])("turns the unsupported %j into English", (code) => {
    applyLanguage("ru");
    expect(applyLanguage(code)).toBe("en");
    expect(getLanguage()).toBe("en");
    expect(localStorage.getItem("velmora:lang")).toBe("en");
    expect(document.documentElement.lang).toBe("en");
  });

  it("still applies the language when the mirror cannot be written", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    expect(() => applyLanguage("ru")).not.toThrow();
    expect(getLanguage()).toBe("ru");
    expect(document.documentElement.lang).toBe("ru");
  });

  it("tells subscribers about changes only", () => {
    const listener = vi.fn();
    const unsubscribe = subscribeLanguage(listener);
    applyLanguage("ru");
    applyLanguage("ru");
    applyLanguage("en");
    unsubscribe();
    applyLanguage("ru");
    expect(listener).toHaveBeenCalledTimes(2);
  });
});

describe("detectLanguage", () => {
  it.each([
    ["ru-RU", ["ru-RU", "en-US"], "ru"],
    ["de-DE", ["de-DE"], "en"],
    ["en-US", ["en-US", "ru-RU"], "en"],
    ["de-DE", ["de-DE", "ru"], "ru"],
    [undefined, undefined, "en"],
  ] as const)("primary %s, list %j → %s", (primary, list, expected) => {
    stubNavigator(primary, list);
    expect(detectLanguage()).toBe(expected);
  });
});

describe("the start rule", () => {
  it("takes a supported mirror first", () => {
    stubNavigator("en-US", ["en-US"]);
    localStorage.setItem("velmora:lang", "ru");
    expect(initLanguage()).toBe("ru");
  });

  it("detects when the mirror is missing or unsupported, and writes nothing", () => {
    stubNavigator("ru-RU", ["ru-RU", "en-US"]);
    expect(initLanguage()).toBe("ru");
    localStorage.setItem("velmora:lang", "klingon");
    stubNavigator("de-DE", ["de-DE"]);
    expect(initLanguage()).toBe("en");
    expect(localStorage.getItem("velmora:lang")).toBe("klingon");
    expect(document.documentElement.hasAttribute("lang")).toBe(false);
  });

  it("detects when local storage cannot be read", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    stubNavigator("ru", ["ru"]);
    expect(initLanguage()).toBe("ru");
  });

  it("runs when the module loads", async () => {
    localStorage.setItem("velmora:lang", "ru");
    vi.resetModules();
    const fresh = await import("./language");
    expect(fresh.getLanguage()).toBe("ru");
  });
});
