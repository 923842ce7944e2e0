export { dueLabel } from "./dueLabel";
export type { DueLabel } from "./dueLabel";
