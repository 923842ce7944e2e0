import { Modal } from "./Modal";

export interface ConfirmDialogProps {
  title: string;
  message?: string;
  confirmLabel: string;
  cancelLabel: string;
  /** The confirm button is drawn as destructive. */
  danger?: boolean;
  testId?: string;
  /** Where the focus goes when the dialog closes (else where it was when it opened). */
  returnFocus?: HTMLElement | null;
  onConfirm: () => void;
  onCancel: () => void;
}

/**
 * A question with Cancel and one confirming button, in the shared modal (Tab
 * stays inside, Escape and the backdrop cancel, the focus goes back to where
 * it was). The confirming button has the focus first.
 */
export function ConfirmDialog({
  title,
  message,
  confirmLabel,
  cancelLabel,
  danger,
  testId,
  returnFocus,
  onConfirm,
  onCancel,
}: ConfirmDialogProps) {
  return (
    <Modal
      title={title}
      returnFocus={returnFocus}
      onClose={onCancel}
      width={400}
      testId={testId}
      footer={
        <>
          <button type="button" className="btn" onClick={onCancel}>
            {cancelLabel}
          </button>
          <button type="button" className={`btn ${danger ? "btn-danger" : "btn-primary"}`} data-autofocus onClick={onConfirm}>
            {confirmLabel}
          </button>
        </>
      }
    >
      {message ? <p className="modal-text">{message}</p> : null}
    </Modal>
  );
}
