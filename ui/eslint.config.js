// Lint for the page's TypeScript. Besides the usual rules it keeps the source
// folders in one floor order, lowest first:
//
//   bridge → store → shell → kit → documents | views | canvas | settings | ai | sync → app → main.tsx
//
// A folder imports only from its own floor or below. On the shared floor the
// editor (documents) and the task views do not import each other: views reach
// the open editor through the store's handle, and the page is handed the task
// controls it shows. import-x/no-cycle keeps any circle from coming back.
import js from "@eslint/js";
import { createTypeScriptImportResolver } from "eslint-import-resolver-typescript";
import prettier from "eslint-config-prettier";
import { importX } from "eslint-plugin-import-x";
import reactHooks from "eslint-plugin-react-hooks";
import path from "node:path";
import tseslint from "typescript-eslint";

const src = path.join(import.meta.dirname, "src");
const at = (folder) => path.join(src, folder);

// Lowest first; the folders of one entry share a floor.
const FLOORS = [
  ["bridge"],
  ["store"],
  ["shell"],
  ["kit"],
  ["documents", "views", "canvas", "settings", "ai", "sync"],
  ["app"],
  ["main.tsx"],
];

const upward = FLOORS.flatMap((floor, level) =>
  floor.map((folder) => ({
    target: at(folder),
    from: FLOORS.slice(level + 1)
      .flat()
      .map(at),
    message: `${folder} may not import a higher floor (lowest first: ${FLOORS.map((f) => f.join("|")).join(" → ")}).`,
  })),
).filter((zone) => zone.from.length > 0);

const VIEW_FLOOR_PEERS = ["views", "canvas", "settings", "ai", "sync"];
const sideways = [
  {
    target: at("documents"),
    from: VIEW_FLOOR_PEERS.map(at),
    message: "The editor does not import the views; take what both need from a lower floor or have the frame pass it in.",
  },
  ...VIEW_FLOOR_PEERS.map((folder) => ({
    target: at(folder),
    from: [at("documents")],
    message: "Views reach the open editor through the store (getOpenEditor/editorFor); shared pieces belong on a lower floor.",
  })),
];

// Cycles and floors are checked over the whole tree on every run; the other
// rules only on the files a change touches (see scripts/lint-ui), which sets
// VELMORA_LINT=layers for the whole-tree pass.
const layers = {
  files: ["src/**/*.{ts,tsx}"],
  plugins: { "import-x": importX },
  settings: {
    // Without the TypeScript extensions import-x does not parse .ts modules and sees no cycle.
    "import-x/extensions": [".ts", ".tsx", ".js", ".mjs"],
    "import-x/parsers": { "@typescript-eslint/parser": [".ts", ".tsx"] },
    "import-x/resolver-next": [createTypeScriptImportResolver({ project: path.join(import.meta.dirname, "tsconfig.json") })],
  },
  rules: {
    "import-x/no-cycle": ["error", { ignoreExternal: true }],
    "import-x/no-restricted-paths": ["error", { zones: [...upward, ...sideways] }],
  },
};

const parser = { files: ["**/*.{ts,tsx}"], languageOptions: { parser: tseslint.parser } };
const ignores = { ignores: ["dist/**", "node_modules/**", "playwright-report/**", "test-results/**"] };

export default process.env.VELMORA_LINT === "layers"
  ? [ignores, parser, { ...layers, linterOptions: { reportUnusedDisableDirectives: "off" } }]
  : tseslint.config(
      ignores,
      js.configs.recommended,
      ...tseslint.configs.recommended,
      {
        files: ["**/*.{js,mjs}"],
        languageOptions: { globals: { process: "readonly", console: "readonly" } },
      },
      {
        files: ["**/*.{ts,tsx}"],
        plugins: { "react-hooks": reactHooks },
        rules: {
          ...reactHooks.configs["recommended-latest"].rules,
          // Patterns this code base uses on purpose: the latest props kept in a
          // ref during render for listeners, state reset or measured inside an
          // effect, and "now" read while rendering a due date.
          "react-hooks/refs": "off",
          "react-hooks/set-state-in-effect": "off",
          "react-hooks/purity": "off",
          // Non-null assertions follow checked indexes (noUncheckedIndexedAccess).
          "@typescript-eslint/no-non-null-assertion": "off",
          "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_", caughtErrors: "none" }],
        },
      },
      {
        // Playwright fixtures: `use` is the fixture callback and `{}` the unused fixture set.
        files: ["e2e/**/*.ts"],
        rules: { "react-hooks/rules-of-hooks": "off", "no-empty-pattern": "off" },
      },
      layers,
      prettier,
    );
