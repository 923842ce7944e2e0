// The cases the core's tests run too: both sides must answer alike.
import { afterEach, describe, expect, it } from "vitest";
import vectors from "../../../../tests/vectors/i18n.json";
import { applyLanguage, detectLanguageFrom, t, tn, type TextParams } from "./index";

interface Case {
  lang: string;
  key: string;
  count?: number;
  params?: TextParams;
  expected: string;
}

const title = (c: Case) => `${c.lang} ${c.key}${c.count === undefined ? "" : ` ${c.count}`}`;

afterEach(() => {
  applyLanguage("en");
});

describe("shared vectors", () => {
  it.each((vectors.t as Case[]).map((c) => [title(c), c] as const))("t %s", (_, c) => {
    applyLanguage(c.lang);
    expect(t(c.key, c.params)).toBe(c.expected);
  });

  it.each((vectors.tn as Case[]).map((c) => [title(c), c] as const))("tn %s", (_, c) => {
    applyLanguage(c.lang);
    expect(tn(c.key, c.count ?? 0, c.params)).toBe(c.expected);
  });

  it.each(vectors.detect.map((c) => [JSON.stringify(c.preferred), c] as const))("detect %s", (_, c) => {
    expect(detectLanguageFrom(c.preferred)).toBe(c.expected);
  });
});
