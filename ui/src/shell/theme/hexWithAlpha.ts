/**
 * #rrggbb plus two lowercase hex digits of round(alpha × 255), alpha clamped
 * to 0…1. Any other colour text comes back unchanged, so derived variables
 * then equal the base colour.
 */
export function hexWithAlpha(color: string, alpha: number): string {
  if (!/^#[0-9a-fA-F]{6}$/.test(color)) return color;
  const a = Math.min(1, Math.max(0, Number.isFinite(alpha) ? alpha : 0));
  return color + Math.round(a * 255).toString(16).padStart(2, "0");
}
