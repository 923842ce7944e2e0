// The top floor: the frame that composes the sidebar, the search palette and the main view.
export { App } from "./App";
export { Frame } from "./frame";
