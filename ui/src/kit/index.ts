// Generic widgets that know nothing of tasks or projects: floating controls,
// menus, dialogs and the stack that closes them, window-size hooks.
export { ColorSwatches } from "./ColorSwatches";
export type { ColorSwatchesProps } from "./ColorSwatches";
export { askConfirm } from "./confirm";
export { ConfirmDialog } from "./ConfirmDialog";
export type { ConfirmDialogProps } from "./ConfirmDialog";
export { ConfirmHost } from "./ConfirmHost";
export { isTopModal, openModalCount, pushDismiss } from "./dismissStack";
export type { DismissEntry } from "./dismissStack";
export { cycleFocus, focusableIn } from "./focusable";
export { Menu, MenuCaption, MenuItem, MenuSeparator } from "./Menu";
export type { MenuItemProps, MenuProps } from "./Menu";
export { Modal } from "./Modal";
export type { ModalProps } from "./Modal";
export { placePopover, pointAnchor } from "./placement";
export type { AnchorRect, Placement, Viewport } from "./placement";
export { Popover } from "./Popover";
export type { PopoverProps } from "./Popover";
export { useModalBehaviour } from "./useModalBehaviour";
export { NARROW_WIDTH, useNarrowWindow } from "./useNarrowWindow";
export { useResizableWidth } from "./useResizableWidth";
export type { ResizableWidth } from "./useResizableWidth";
