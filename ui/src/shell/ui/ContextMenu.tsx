import { useLayoutEffect, useRef, useState, type MouseEvent, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { useDismissOnOutside } from "./useDismissOnOutside";

export interface ContextMenuProps {
  x: number;
  y: number;
  onClose: () => void;
  children: ReactNode;
  minWidth?: number;
  testId?: string;
}

const MARGIN = 8;

/** A menu opened at the pointer and pushed inside the window. */
export function ContextMenu({ x, y, onClose, children, minWidth = 160, testId }: ContextMenuProps) {
  const ref = useRef<HTMLDivElement>(null);
  const [at, setAt] = useState({ left: x, top: y });
  useDismissOnOutside(ref, onClose);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const { width, height } = el.getBoundingClientRect();
    const left = Math.max(MARGIN, Math.min(x, window.innerWidth - width - MARGIN));
    const top = Math.max(MARGIN, Math.min(y, window.innerHeight - height - MARGIN));
    // Re-measured after every render: the menu's pages differ in size.
    setAt((old) => (old.left === left && old.top === top ? old : { left, top }));
  });
  return createPortal(
    <div
      ref={ref}
      className="context-menu"
      role="menu"
      style={{ left: at.left, top: at.top, minWidth }}
      data-testid={testId}
      onContextMenu={(e) => e.preventDefault()}
    >
      {children}
    </div>,
    document.body,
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
