export type ResizeHandle = "nw" | "n" | "ne" | "e" | "se" | "s" | "sw" | "w";
export const RESIZE_HANDLES: readonly ResizeHandle[] = ["nw", "n", "ne", "e", "se", "s", "sw", "w"];

export const MIN_IMAGE_WIDTH = 80;
export const MIN_IMAGE_HEIGHT = 40;
const FALLBACK = { width: 400, height: 300 };

export interface Size {
  width: number;
  height: number;
}

/** The size a drag starts from: drawn, else stored, else natural, else 400 × 300. */
export function startSize(...candidates: Array<Partial<Size> | null | undefined>): Size {
  for (const c of candidates) if (c?.width && c.height && c.width > 0 && c.height > 0) return { width: c.width, height: c.height };
  return FALLBACK;
}

/** The new size for a drag of `handle` by (dx, dy) from `start`. Corners keep the aspect ratio. */
export function resizedSize(handle: ResizeHandle, start: Size, dx: number, dy: number): Size {
  const xDir = handle.includes("e") ? 1 : handle.includes("w") ? -1 : 0;
  const yDir = handle.includes("s") ? 1 : handle.startsWith("n") ? -1 : 0;
  const ratio = start.width / start.height;
  if (xDir && yDir) {
    const byX = dx * xDir;
    const byY = dy * yDir * ratio;
    const change = Math.abs(byX) >= Math.abs(byY) ? byX : byY;
    const width = Math.max(MIN_IMAGE_WIDTH, Math.round(start.width + change));
    return { width, height: Math.max(MIN_IMAGE_HEIGHT, Math.round(width / ratio)) };
  }
  if (xDir) return { width: Math.max(MIN_IMAGE_WIDTH, Math.round(start.width + xDir * dx)), height: Math.round(start.height) };
  return { width: Math.round(start.width), height: Math.max(MIN_IMAGE_HEIGHT, Math.round(start.height + yDir * dy)) };
}
