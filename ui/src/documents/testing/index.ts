// Test helpers: real editors and an in-memory core behind the shared bridge.
export * from "./editorFixture";
