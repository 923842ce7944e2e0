import { DndContext, DragOverlay, PointerSensor, TouchSensor, useSensor, useSensors, type DragEndEvent, type DragOverEvent, type DragStartEvent } from "@dnd-kit/core";
import { useState } from "react";
import type { MirrorTask } from "../../store";
import type { Section } from "./useSectionMap";
import { TaskCard } from "./TaskCard";
import { reorderIds } from "./shownTasks";
import { reorderTasks } from "./taskActions";

export interface TaskListProps {
  projectId: string;
  /** Every task of the project in the stored order. */
  allTasks: readonly MirrorTask[];
  shown: readonly MirrorTask[];
  dragEnabled: boolean;
  activeTaskId: string | null;
  sections: Record<string, Section>;
  onActivate: (taskId: string) => void;
}

/** The cards; while the sort is the default, dragging one onto another stores the new order. */
export function TaskList({ projectId, allTasks, shown, dragEnabled, activeTaskId, sections, onActivate }: TaskListProps) {
  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: 6 } }),
    useSensor(TouchSensor, { activationConstraint: { delay: 250, tolerance: 8 } }),
  );
  const [dragged, setDragged] = useState<string | null>(null);
  const [over, setOver] = useState<string | null>(null);
  const index = new Map(shown.map((t, i) => [t.id, i]));
  const draggedTask = dragged ? shown.find((t) => t.id === dragged) : undefined;

  const end = (e: DragEndEvent) => {
    setDragged(null);
    setOver(null);
    const target = e.over?.id;
    if (typeof target !== "string" || target === e.active.id) return;
    reorderTasks(projectId, reorderIds(allTasks.map((t) => t.id), String(e.active.id), target));
  };
  const dropSide = (id: string): "above" | "below" | null => {
    if (!dragged || over !== id || dragged === id) return null;
    return (index.get(dragged) ?? 0) > (index.get(id) ?? 0) ? "above" : "below";
  };

  return (
    <DndContext
      sensors={sensors}
      onDragStart={(e: DragStartEvent) => setDragged(String(e.active.id))}
      onDragOver={(e: DragOverEvent) => setOver(e.over ? String(e.over.id) : null)}
      onDragEnd={end}
      onDragCancel={() => {
        setDragged(null);
        setOver(null);
      }}
    >
      <div className="vm-task-list" role="list" data-testid="task-list">
        {shown.map((task) => (
          <TaskCard
            key={task.id}
            projectId={projectId}
            task={task}
            active={task.id === activeTaskId}
            section={sections[task.id]?.heading ?? null}
            dragEnabled={dragEnabled}
            dropSide={dropSide(task.id)}
            onActivate={onActivate}
          />
        ))}
      </div>
      <DragOverlay dropAnimation={null}>
        {draggedTask && (
          <div className="vm-task-card vm-drag-copy" style={{ borderLeftColor: "var(--accent, #7c3aed)" }}>
            <div className="vm-task-text">{draggedTask.text}</div>
          </div>
        )}
      </DragOverlay>
    </DndContext>
  );
}
