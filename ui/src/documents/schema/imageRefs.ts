// Pictures are stored once by hash in the core; documents carry only the
// reference. Resolved data URLs are cached for the life of the page, and
// concurrent loads of one hash share one request.
import { invoke, listen } from "../../bridge";

export const IMAGE_SCHEME = "velmora-image://";

export const isImageRef = (value: unknown): value is string => typeof value === "string" && value.startsWith(IMAGE_SCHEME);
export const hashFromImageRef = (value: unknown): string | null => (isImageRef(value) ? value.slice(IMAGE_SCHEME.length) : null);
export const imageRefFromHash = (hash: string): string => IMAGE_SCHEME + hash;

const resolved = new Map<string, string>();
const loading = new Map<string, Promise<string | null>>();
const waiting = new Map<string, (dataUrl: string | null) => void>();
let stopListening: (() => void) | null = null;

export function getCachedImage(hash: string): string | null {
  return resolved.get(hash) ?? null;
}

/** Stores a picture through the core and returns its reference. */
export async function storeImage(dataUrl: string): Promise<string> {
  const { hash } = await invoke("storeImage", { dataUrl });
  resolved.set(hash, dataUrl);
  return imageRefFromHash(hash);
}

function listenForLateLoads(): void {
  if (stopListening) return;
  stopListening = listen("image:loaded", (payload) => {
    const { hash, dataUrl } = payload as { hash: string; dataUrl: string };
    waiting.get(hash)?.(dataUrl || null);
  });
}

export function loadImage(hash: string): Promise<string | null> {
  const cached = resolved.get(hash);
  if (cached) return Promise.resolve(cached);
  const running = loading.get(hash);
  if (running) return running;
  const load = (async () => {
    try {
      listenForLateLoads();
      const late = new Promise<string | null>((resolve) => waiting.set(hash, resolve));
      // The core answers at once from its cache, or later through "image:loaded".
      const answer = await invoke("resolveImage", { ref: imageRefFromHash(hash) });
      const dataUrl = answer === null ? await late : answer || null;
      if (dataUrl) resolved.set(hash, dataUrl);
      return dataUrl;
    } catch (e) {
      console.error(`[imageStore] loadImage(${hash}) failed`, e);
      return null;
    } finally {
      waiting.delete(hash);
      loading.delete(hash);
    }
  })();
  loading.set(hash, load);
  return load;
}
