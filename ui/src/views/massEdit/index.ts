export { MassEditPopover } from "./MassEditPopover";
export type { MassEditPopoverProps } from "./MassEditPopover";
