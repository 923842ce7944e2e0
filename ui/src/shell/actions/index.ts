export { storeActions, whenMirror } from "./storeActions";
export type { ViewName } from "./storeActions";
