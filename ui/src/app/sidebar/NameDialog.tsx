import { useState, type ReactNode } from "react";
import { Modal } from "../../kit";
import { useT } from "../../shell/i18n";

export interface NameDialogProps {
  title: string;
  label: string;
  placeholder: string;
  initial?: string;
  confirmLabel: string;
  onConfirm: (name: string) => void;
  onCancel: () => void;
  children?: ReactNode;
  testId: string;
}

/** A dialog around one name field; confirm is disabled while the trimmed name is empty and passes it trimmed. */
export function NameDialog({
  title,
  label,
  placeholder,
  initial = "",
  confirmLabel,
  onConfirm,
  onCancel,
  children,
  testId,
}: NameDialogProps) {
  const { t } = useT();
  const [name, setName] = useState(initial);
  const trimmed = name.trim();
  const submit = () => trimmed && onConfirm(trimmed);
  return (
    <Modal
      title={title}
      onClose={onCancel}
      testId={testId}
      footer={
        <>
          <button type="button" className="btn" onClick={onCancel}>
            {t("common.cancel")}
          </button>
          <button type="button" className="btn btn-primary" disabled={!trimmed} onClick={submit}>
            {confirmLabel}
          </button>
        </>
      }
    >
      <label className="field">
        <span className="field-label">{label}</span>
        <input
          className="input"
          data-autofocus
          value={name}
          placeholder={placeholder}
          onChange={(e) => setName(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") {
              e.preventDefault();
              submit();
            }
          }}
        />
      </label>
      {children}
    </Modal>
  );
}
