import { navigate } from "./route";

/** The route carried by a service-worker message, or null when it is not a navigation request. */
export function routeFromWorkerMessage(data: unknown): string | null {
  if (!data || typeof data !== "object") return null;
  const { type, url } = data as { type?: unknown; url?: unknown };
  if (type !== "velmora:navigate" || typeof url !== "string") return null;
  const at = url.indexOf("#");
  return at < 0 ? null : url.slice(at);
}

/** Follows navigation requests posted by the service worker; returns the unsubscribe. */
export function listenForWorkerNavigation(): () => void {
  const worker = typeof navigator !== "undefined" ? navigator.serviceWorker : undefined;
  if (!worker) return () => {};
  const onMessage = (e: MessageEvent) => {
    const route = routeFromWorkerMessage(e.data);
    if (route) navigate(route);
  };
  worker.addEventListener("message", onMessage);
  return () => worker.removeEventListener("message", onMessage);
}
