export { ProjectPage } from "./ProjectPage";
export type { ProjectPageProps } from "./ProjectPage";
export {
  getOpenEditor,
  setOpenEditor,
  subscribeOpenEditor,
  announceTaskFocus,
  onTaskFocus,
} from "./openEditor";
export type { OpenEditorHandle } from "./openEditor";
