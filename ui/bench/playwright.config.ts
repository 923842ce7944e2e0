import { defineConfig } from "@playwright/test";
import base from "../e2e/playwright.config";

// The page benchmarks: the same browser as the end-to-end tests, one at a
// time, with room for a library of 10,000 projects.
export default defineConfig({
  ...base,
  testDir: ".",
  testMatch: "**/*.browser.ts",
  timeout: 15 * 60_000,
  use: {
    ...base.use,
    launchOptions: {
      ...base.use?.launchOptions,
      // The JS heap figure asks the engine for a collection first.
      args: [...(base.use?.launchOptions?.args ?? []), "--js-flags=--expose-gc", "--enable-precise-memory-info"],
    },
  },
});
