import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { fileURLToPath } from "node:url";

const repoRoot = fileURLToPath(new URL("..", import.meta.url));

export default defineConfig({
  plugins: [react()],
  // The catalogue and shared test vectors live outside ui/ (one source for core and page).
  server: { port: 5173, strictPort: true, fs: { allow: [repoRoot] } },
  build: { outDir: "dist", emptyOutDir: true, assetsInlineLimit: 0, chunkSizeWarningLimit: 4096 },
  test: {
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
    environment: "jsdom",
    // A test's first editor pays for loading the editor's modules; on a busy
    // two-core machine that alone can take seconds.
    testTimeout: 20_000,
  },
});
