import type { MouseEvent, ReactNode } from "react";
import { pointAnchor } from "./placement";
import { Popover } from "./Popover";

export interface MenuProps {
  x: number;
  y: number;
  onClose: () => void;
  children: ReactNode;
  minWidth?: number;
  testId?: string;
}

/** A menu opened at the pointer, kept 8 px inside the window; a press outside or Escape closes it. */
export function Menu({ x, y, onClose, children, minWidth = 160, testId }: MenuProps) {
  return (
    <Popover
      anchor={pointAnchor(x, y)}
      onClose={onClose}
      margin={0}
      edge={8}
      minWidth={minWidth}
      role="menu"
      className="vm-menu"
      testId={testId}
      onContextMenu={(e) => e.preventDefault()}
    >
      {children}
    </Popover>
  );
}

export interface MenuItemProps {
  onSelect: (e: MouseEvent<HTMLButtonElement>) => void;
  children: ReactNode;
  danger?: boolean;
  icon?: ReactNode;
  trailing?: ReactNode;
}

export function MenuItem({ onSelect, children, danger, icon, trailing }: MenuItemProps) {
  return (
    <button type="button" role="menuitem" className={`menu-item${danger ? " danger" : ""}`} onClick={onSelect}>
      {icon && <span className="menu-icon">{icon}</span>}
      <span className="menu-label">{children}</span>
      {trailing && <span className="menu-trailing">{trailing}</span>}
    </button>
  );
}

export function MenuSeparator() {
  return <div className="menu-separator" role="separator" />;
}

export function MenuCaption({ children }: { children: ReactNode }) {
  return <div className="menu-caption">{children}</div>;
}
