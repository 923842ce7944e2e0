import { useEffect, useState } from "react";
import { getBridge, type Toast } from "../../bridge";

export type { Toast };

/** The core's toast list: read once, then followed through "toasts:changed". */
export function useToasts(): Toast[] {
  const [toasts, setToasts] = useState<Toast[]>([]);
  useEffect(() => {
    const bridge = getBridge();
    let live = true;
    const stop = bridge.listen("toasts:changed", (payload) => {
      const list = (payload as { toasts?: Toast[] }).toasts;
      if (Array.isArray(list)) setToasts(list);
    });
    bridge
      .invoke("getToasts")
      .then((list) => live && Array.isArray(list) && setToasts((current) => (current.length ? current : list)))
      .catch(() => {});
    return () => {
      live = false;
      stop();
    };
  }, []);
  return toasts;
}
