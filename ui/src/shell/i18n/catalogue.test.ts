import { describe, expect, it } from "vitest";
import {
  builtInCatalogue,
  Catalogue,
  fillPlaceholders,
  placeholderNames,
  pluralCategories,
  translate,
  translatePlural,
  type CatalogueEntry,
} from "./index";

const en = builtInCatalogue("en");
const ru = builtInCatalogue("ru");

const textsOf = (entry: CatalogueEntry | undefined): string[] =>
  entry?.kind === "text" ? [entry.text] : entry?.kind === "plural" ? Object.values(entry.forms) : [];

describe("the catalogue files as the page reads them", () => {
  it("hold the agreed 544 keys in 45 namespaces, the same in both languages", () => {
    const keys = en.leafKeys();
    expect(keys).toHaveLength(544);
    expect(new Set(keys.map((key) => key.split(".")[0])).size).toBe(45);
    expect(ru.leafKeys()).toEqual(keys);
    for (const key of keys) expect(ru.find(key)?.kind, key).toBe(en.find(key)?.kind);
  });

  it("give every plural entry exactly the categories of its language", () => {
    expect(pluralCategories("en")).toEqual(["one", "other"]);
    expect(pluralCategories("ru")).toEqual(["few", "many", "one", "other"]);
    const plural = en.leafKeys().filter((key) => en.find(key)?.kind === "plural");
    expect(plural.sort()).toEqual([
      "massEdit.editing",
      "mentions.count",
      "sync.setAside",
      "units.project",
      "units.subfolder",
      "units.task",
    ]);
    for (const code of ["en", "ru"]) {
      for (const key of plural) {
        const entry = builtInCatalogue(code).find(key);
        expect(entry?.kind === "plural" && Object.keys(entry.forms).sort(), `${code} ${key}`).toEqual(pluralCategories(code));
      }
    }
  });

  it("use the same placeholders in both languages", () => {
    for (const key of en.leafKeys()) {
      const names = placeholderNames(textsOf(en.find(key))[0] ?? "").sort();
      for (const text of [...textsOf(en.find(key)), ...textsOf(ru.find(key))]) {
        expect(placeholderNames(text).sort(), `${key}: ${text}`).toEqual(names);
      }
    }
  });

  it("have no catalogue for another code", () => {
    expect(builtInCatalogue("de").leafKeys()).toEqual([]);
  });
});

describe("Catalogue", () => {
  it("tells texts, plural entries and groups apart", () => {
    const catalogue = new Catalogue({
      a: { text: "T", plural: { one: "1", other: "n" }, group: { one: "x", title: "not plural" } },
    });
    expect(catalogue.leafKeys()).toEqual(["a.group.one", "a.group.title", "a.plural", "a.text"]);
    expect(catalogue.find("a.plural")).toEqual({ kind: "plural", forms: { one: "1", other: "n" } });
    expect(catalogue.find("a.group")).toEqual({ kind: "group" });
    expect(catalogue.find("a.plural.one")).toBeUndefined();
    expect(catalogue.find("")).toBeUndefined();
  });
});

describe("fallbacks over explicit catalogues", () => {
  const english = new Catalogue({ a: { only: "English only", n: { one: "{count} x", other: "{count} xs" } } });
  const russian = new Catalogue({ b: { both: "ru" } });

  it("take a key missing in the current language from English", () => {
    expect(translate(russian, english, "a.only")).toBe("English only");
    expect(translate(russian, english, "b.both")).toBe("ru");
    expect(translate(russian, english, "c.none")).toBe("c.none");
  });

  it("keep the current language's plural rules and fall back to other, then to the key", () => {
    expect(translatePlural(russian, english, "ru", "a.n", 2)).toBe("2 xs");
    expect(translatePlural(russian, english, "ru", "a.n", 21)).toBe("21 x");
    const partial = new Catalogue({ p: { noOther: { one: "{count} one" } } });
    expect(translatePlural(partial, partial, "ru", "p.noOther", 1)).toBe("1 one");
    expect(translatePlural(partial, partial, "ru", "p.noOther", 5)).toBe("p.noOther");
  });
});

describe("fillPlaceholders", () => {
  it.each([
    ["Hello {name}", { name: "Ann" }, "Hello Ann"],
    ["{a}{a} {b}", { a: 1 }, "11 {b}"],
    ["{ name } {na-me} {} {", { name: "x" }, "{ name } {na-me} {} {"],
    ["{{name}}", { name: "x" }, "{x}"],
    ["{name}", { name: "{other}", other: "no" }, "{other}"],
    ["{n}", { n: 2.25 }, "2.25"],
    ["{n}", { n: undefined }, "{n}"],
    ["{toString}", {}, "{toString}"],
  ])("%s", (text, params, expected) => {
    expect(fillPlaceholders(text, params)).toBe(expected);
  });
});
