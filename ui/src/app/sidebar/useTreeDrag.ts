import { PointerSensor, useSensor, useSensors, type DragEndEvent, type DragMoveEvent, type DragStartEvent } from "@dnd-kit/core";
import { useEffect, useRef, useState, type RefObject } from "react";
import { getStoreMirror } from "../../store";
import { resolveDrop, type DropIntent } from "./resolveDrop";
import { applyDrop } from "./treeActions";
import { intentAt, measureRows, sameIntent } from "./treeDnd";

export interface TreeDrag {
  activeId: string | null;
  intent: DropIntent | null;
  sensors: ReturnType<typeof useSensors>;
  onDragStart: (e: DragStartEvent) => void;
  onDragMove: (e: DragMoveEvent) => void;
  onDragEnd: (e: DragEndEvent) => void;
  onDragCancel: () => void;
}

/**
 * Dragging rows of the tree: the intent follows the pointer's height; a
 * release applies the resolved drop. The height is read from the pointer
 * itself rather than from the drag's travel, which also counts the list's
 * scrolling and would aim at the wrong row once the list scrolls.
 */
export function useTreeDrag(container: RefObject<HTMLElement | null>): TreeDrag {
  const [activeId, setActiveId] = useState<string | null>(null);
  const [intent, setIntent] = useState<DropIntent | null>(null);
  const pointerY = useRef(0);
  const stopTracking = useRef<(() => void) | null>(null);
  const intentRef = useRef<DropIntent | null>(null);
  // A drag starts after the pointer has moved 5 pixels with the button down.
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 5 } }));

  const update = (next: DropIntent | null) => {
    if (sameIntent(next, intentRef.current)) return;
    intentRef.current = next;
    setIntent(next);
  };
  const reset = () => {
    stopTracking.current?.();
    stopTracking.current = null;
    setActiveId(null);
    update(null);
  };
  useEffect(() => () => stopTracking.current?.(), []);

  return {
    activeId,
    intent,
    sensors,
    onDragStart: (e) => {
      const pointer = e.activatorEvent as PointerEvent;
      pointerY.current = pointer.clientY ?? 0;
      // Captured on the window, so the height is current before the drag handles the same move.
      const track = (m: PointerEvent) => (pointerY.current = m.clientY);
      window.addEventListener("pointermove", track, { capture: true });
      stopTracking.current?.();
      stopTracking.current = () => window.removeEventListener("pointermove", track, { capture: true });
      setActiveId(String(e.active.id));
    },
    onDragMove: (e) => {
      const { folders, projects } = getStoreMirror().state;
      update(intentAt(measureRows(container.current), pointerY.current, String(e.active.id), folders, projects));
    },
    onDragEnd: (e) => {
      const { folders, projects } = getStoreMirror().state;
      const result = resolveDrop(folders, projects, String(e.active.id), intentRef.current);
      reset();
      if (result) void applyDrop(result);
    },
    onDragCancel: reset,
  };
}
