import type { ReactNode } from "react";

export interface MenuItemProps {
  onSelect: () => void;
  children: ReactNode;
}

/** One entry of a menu drawn by MenuShell. */
export function MenuItem({ onSelect, children }: MenuItemProps) {
  return (
    <button type="button" role="menuitem" className="vm-menu-row" onClick={onSelect}>
      {children}
    </button>
  );
}
