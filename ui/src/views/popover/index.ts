export { Popover } from "./Popover";
export type { PopoverProps } from "./Popover";
export { placePopover, pointAnchor } from "./placement";
export type { AnchorRect, Placement, Viewport } from "./placement";
export { pushDismiss } from "./dismissStack";
export type { DismissEntry } from "./dismissStack";
