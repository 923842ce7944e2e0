import { useRef, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { useModalBehaviour } from "./useModalBehaviour";

export interface ModalProps {
  title: string;
  onClose: () => void;
  children: ReactNode;
  footer?: ReactNode;
  width?: number;
  testId?: string;
  /** Where the focus goes when the dialog closes (else where it was when it opened). */
  returnFocus?: HTMLElement | null;
}

/** A dialog over a dimmed backdrop; a click on the backdrop closes it. */
export function Modal({ title, onClose, children, footer, width = 420, testId, returnFocus }: ModalProps) {
  const panel = useRef<HTMLDivElement>(null);
  useModalBehaviour(panel, onClose, returnFocus);
  return createPortal(
    <div className="modal-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div
        ref={panel}
        className="modal"
        role="dialog"
        aria-modal="true"
        aria-label={title}
        style={{ width: `min(${width}px, calc(100vw - 32px))` }}
        tabIndex={-1}
        data-testid={testId}
      >
        <h2 className="modal-title">{title}</h2>
        <div className="modal-body">{children}</div>
        {footer && <div className="modal-footer">{footer}</div>}
      </div>
    </div>,
    document.body,
  );
}
