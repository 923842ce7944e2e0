const ACCENTS = ["#7c3aed", "#2563eb", "#059669", "#d97706", "#dc2626", "#db2777", "#0891b2"];

/** A stable colour per project id (sidebar marker, active row tint, lists, cards). */
export function projectAccentColor(projectId: string): string {
  let h = 0;
  for (let i = 0; i < projectId.length; i++) h = (Math.imul(h, 31) + projectId.charCodeAt(i)) | 0;
  return ACCENTS[Math.abs(h) % ACCENTS.length]!;
}
