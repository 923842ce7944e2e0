const AUTO_LINK = /^(https?:\/\/|mailto:)/i;

/** Addresses typed in the text become links only with these schemes. */
export function isAutoLinkAddress(url: string): boolean {
  return AUTO_LINK.test(url);
}

/** The link dialog completes an address without a known scheme with "https://". */
export function completeLinkAddress(input: string): string | null {
  const trimmed = input.trim();
  if (!trimmed) return null;
  return AUTO_LINK.test(trimmed) ? trimmed : `https://${trimmed}`;
}
