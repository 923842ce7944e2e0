import type { ReactNode } from "react";
import { Popover } from "../popover/Popover";
import { pointAnchor } from "../popover/placement";

export interface MenuShellProps {
  x: number;
  y: number;
  onClose: () => void;
  children: ReactNode;
  testId?: string;
}

/** A menu at the pointer, kept 8 px inside the window. */
export function MenuShell({ x, y, onClose, children, testId }: MenuShellProps) {
  return (
    <Popover anchor={pointAnchor(x, y)} onClose={onClose} margin={0} minWidth={160} role="menu" className="vm-menu" testId={testId}>
      {children}
    </Popover>
  );
}
