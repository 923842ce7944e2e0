import { useLayoutEffect, useRef, useState, type CSSProperties, type MouseEvent, type ReactNode, type SyntheticEvent } from "react";
import { createPortal } from "react-dom";
import { pushDismiss } from "./dismissStack";
import { placePopover, type AnchorRect, type Placement } from "./placement";
import "./popover.css";

export interface PopoverProps {
  anchor: AnchorRect;
  onClose: () => void;
  placement?: Placement;
  /** Gap between the anchor and the control. */
  margin?: number;
  /** Distance kept from the window's border; the margin when left out. */
  edge?: number;
  width?: number;
  minWidth?: number;
  /** Presses inside these do not close the control. */
  ignore?: (HTMLElement | null | undefined)[];
  /** While true, presses outside do not close it. */
  holdOutside?: boolean;
  className?: string;
  style?: CSSProperties;
  role?: string;
  label?: string;
  testId?: string;
  /** A right click inside; menus use it to keep the browser's own menu away. */
  onContextMenu?: (e: MouseEvent) => void;
  children: ReactNode;
}

const stop = (e: SyntheticEvent) => e.stopPropagation();

/** A floating control: measured, placed beside its anchor, then shown; closed by a press outside or Escape. */
export function Popover(props: PopoverProps) {
  const { anchor, placement = "below", margin = 8, edge = margin } = props;
  const ref = useRef<HTMLDivElement>(null);
  const [position, setPosition] = useState<{ top: number; left: number } | null>(null);
  const latest = useRef(props);
  latest.current = props;

  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const place = () => {
      const size = { width: el.offsetWidth, height: el.offsetHeight };
      setPosition(placePopover(anchor, size, { width: window.innerWidth, height: window.innerHeight }, placement, margin, edge));
    };
    place();
    // Content that arrives later (backlinks, a longer list) must not push it out of the window.
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(place);
    observer?.observe(el);
    return () => observer?.disconnect();
  }, [anchor.top, anchor.left, anchor.bottom, anchor.right, placement, margin, edge]);

  useLayoutEffect(
    () =>
      pushDismiss({
        element: () => ref.current,
        ignore: () => latest.current.ignore ?? [],
        holdOutside: () => latest.current.holdOutside === true,
        dismiss: () => latest.current.onClose(),
      }),
    [],
  );

  const style: CSSProperties = {
    ...props.style,
    width: props.width,
    minWidth: props.minWidth,
    top: position?.top ?? 0,
    left: position?.left ?? 0,
    visibility: position ? "visible" : "hidden",
  };
  return createPortal(
    <div
      ref={ref}
      className={`vm-popover${props.className ? ` ${props.className}` : ""}`}
      style={style}
      role={props.role ?? "dialog"}
      aria-label={props.label}
      data-testid={props.testId}
      // Portals pass React events to the opener's ancestors (a draggable, clickable card).
      onPointerDown={stop}
      onMouseDown={stop}
      onClick={stop}
      onContextMenu={(e) => {
        stop(e);
        props.onContextMenu?.(e);
      }}
      onDoubleClick={stop}
    >
      {props.children}
    </div>,
    document.body,
  );
}
