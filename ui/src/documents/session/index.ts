export { DocumentSession, SAVE_DELAY_MS, TEXT_SYNC_DELAY_MS, TITLE_DELAY_MS } from "./documentSession";
export type { SessionDeps, SessionStore } from "./documentSession";
export { Debounced } from "./debounce";
export { EMPTY_DOCUMENT, readStoredDocument } from "./storedDocument";
