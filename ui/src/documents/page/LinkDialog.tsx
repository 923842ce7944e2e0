import { Link2 } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { Popover, type AnchorRect } from "../../kit";
import { useT } from "../../shell/i18n";

export interface LinkDialogState {
  anchor: AnchorRect;
  initial: string;
  range: { from: number; to: number };
  insert: boolean;
  existed: boolean;
}

export interface LinkDialogProps {
  state: LinkDialogState;
  onApply: (address: string) => void;
  onRemove: () => void;
  onClose: () => void;
}

/** The address field for a link: Enter applies, Escape or a press outside closes. */
export function LinkDialog({ state, onApply, onRemove, onClose }: LinkDialogProps) {
  const { t } = useT();
  const [value, setValue] = useState(state.initial);
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => {
    input.current?.focus();
    input.current?.select();
  }, []);
  return (
    <Popover anchor={state.anchor} onClose={onClose} width={320} className="link-dialog" label={t("editor.link")} testId="link-dialog">
      <form
        className="link-dialog-row"
        onSubmit={(e) => {
          e.preventDefault();
          onApply(value);
        }}
      >
        <Link2 size={16} aria-hidden className="muted-icon" />
        <input
          ref={input}
          value={value}
          onChange={(e) => setValue(e.target.value)}
          placeholder="https://example.com"
          aria-label={t("editor.link")}
        />
        <button type="submit" className="link-btn primary" title={t("editor.linkApply")} aria-label={t("editor.linkApply")}>
          ✓
        </button>
        {state.existed && (
          <button type="button" className="link-btn" title={t("editor.linkRemove")} aria-label={t("editor.linkRemove")} onClick={onRemove}>
            ⌫
          </button>
        )}
        <button type="button" className="link-btn" title={t("editor.linkCancel")} aria-label={t("editor.linkCancel")} onClick={onClose}>
          ✕
        </button>
      </form>
    </Popover>
  );
}
