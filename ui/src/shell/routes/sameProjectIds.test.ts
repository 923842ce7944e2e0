import { describe, expect, it } from "vitest";
import { sameProjectIds } from "./useRouteSync";

const list = (ids: string) => ids.split("").map((id) => ({ id }));

describe("sameProjectIds", () => {
  it.each([
    ["same ids in place", "abc", "abc", true],
    ["reordered", "abc", "cab", true],
    ["one replaced", "abc", "abd", false],
    ["one added", "abc", "abcd", false],
    ["one removed", "abc", "ab", false],
    ["same length, a duplicate instead of an id", "abc", "aab", false],
    ["both empty", "", "", true],
  ])("%s", (_what, a, b, expected) => {
    expect(sameProjectIds(list(a), list(b))).toBe(expected);
  });
});
