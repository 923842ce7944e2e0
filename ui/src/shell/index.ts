// The application shell: frame, routes, sidebar, search, theme and the shared UI pieces.
export { Frame } from "./frame";
