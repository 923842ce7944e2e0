import { PointerSensor, useSensor, useSensors, type DragEndEvent, type DragMoveEvent, type DragStartEvent } from "@dnd-kit/core";
import { useRef, useState, type RefObject } from "react";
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

/** Dragging rows of the tree: the intent follows the pointer's height; a release applies the resolved drop. */
export function useTreeDrag(container: RefObject<HTMLElement | null>): TreeDrag {
  const [activeId, setActiveId] = useState<string | null>(null);
  const [intent, setIntent] = useState<DropIntent | null>(null);
  const startY = useRef(0);
  const intentRef = useRef<DropIntent | null>(null);
  // A drag starts after the pointer has moved 5 pixels with the button down.
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 5 } }));

  const update = (next: DropIntent | null) => {
    if (sameIntent(next, intentRef.current)) return;
    intentRef.current = next;
    setIntent(next);
  };
  const reset = () => {
    setActiveId(null);
    update(null);
  };

  return {
    activeId,
    intent,
    sensors,
    onDragStart: (e) => {
      const pointer = e.activatorEvent as PointerEvent;
      startY.current = pointer.clientY ?? 0;
      setActiveId(String(e.active.id));
    },
    onDragMove: (e) => {
      const { folders, projects } = getStoreMirror().state;
      const y = startY.current + e.delta.y;
      update(intentAt(measureRows(container.current), y, String(e.active.id), folders, projects));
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
