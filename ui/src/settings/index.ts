// Settings dialogs; the colour settings open from the project menu and, later, the settings view.
export { ColorSettingsDialog } from "./ColorSettingsDialog";
