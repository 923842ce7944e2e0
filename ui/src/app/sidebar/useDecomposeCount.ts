import { useEffect, useState } from "react";
import { invoke } from "../../bridge";
import { useStore } from "../../store";

/**
 * How many tasks the decomposition view lists (overdue plus soon), asked of
 * the core whenever the projects change; 0 while the core cannot answer.
 * Only the two sizes come back, never the lists.
 */
export function useDecomposeCount(): number {
  const projects = useStore((s) => s.projects);
  const [count, setCount] = useState(0);
  useEffect(() => {
    let live = true;
    const timer = window.setTimeout(() => {
      invoke("decomposeCounts")
        .then((c) => live && setCount((c?.overdue ?? 0) + (c?.soon ?? 0)))
        .catch(() => live && setCount(0));
    }, 150);
    return () => {
      live = false;
      window.clearTimeout(timer);
    };
  }, [projects]);
  return count;
}
