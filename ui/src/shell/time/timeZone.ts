// Time-zone names. A zone is an IANA name the platform knows, matched without
// regard to case; the empty name means the device's zone. An unknown name also
// falls back to the device's zone and is logged once ("[time] unknown time
// zone …"): a stale or foreign setting must never break a view.

// Longer than any IANA name; anything longer is not looked up at all.
const MAX_ZONE_NAME_LENGTH = 64;
// Bounds the memory a flood of distinct bad names can take.
const MAX_REMEMBERED = 256;

// Wall-clock formatter per known zone name; null marks a name found unknown.
const partsFormatters = new Map<string, Intl.DateTimeFormat | null>();
const loggedUnknown = new Set<string>();
let device: string | null = null;

function makePartsFormatter(zone: string): Intl.DateTimeFormat | null {
  // Offset spellings ("+03:00") are not zone names, whatever Intl may accept.
  if (zone.length === 0 || zone.length > MAX_ZONE_NAME_LENGTH || !/^[A-Za-z]/.test(zone)) return null;
  try {
    return new Intl.DateTimeFormat("en-US", {
      timeZone: zone,
      hourCycle: "h23",
      era: "short",
      year: "numeric",
      month: "2-digit",
      day: "2-digit",
      hour: "2-digit",
      minute: "2-digit",
      second: "2-digit",
    });
  } catch {
    return null;
  }
}

function lookup(zone: string): Intl.DateTimeFormat | null {
  let formatter = partsFormatters.get(zone);
  if (formatter === undefined) {
    formatter = makePartsFormatter(zone);
    if (partsFormatters.size >= MAX_REMEMBERED) partsFormatters.clear();
    partsFormatters.set(zone, formatter);
  }
  return formatter;
}

function logUnknownOnce(zone: string): void {
  if (loggedUnknown.has(zone)) return;
  if (loggedUnknown.size >= MAX_REMEMBERED) loggedUnknown.clear();
  loggedUnknown.add(zone);
  // Quoted so that a hostile name cannot forge log lines.
  console.warn(
    `[time] unknown time zone ${JSON.stringify(zone.slice(0, MAX_ZONE_NAME_LENGTH))}, using the device zone ${deviceTimeZone()}`,
  );
}

/** The platform's resolved zone, or "UTC" when it has none. Read once. */
export function deviceTimeZone(): string {
  if (device === null) {
    let zone: string | undefined;
    try {
      zone = new Intl.DateTimeFormat().resolvedOptions().timeZone;
    } catch {
      zone = undefined;
    }
    device = zone && lookup(zone) ? zone : "UTC";
  }
  return device;
}

/** True when the platform knows the zone (case-insensitively). */
export function isKnownTimeZone(zone: string): boolean {
  return typeof zone === "string" && lookup(zone) !== null;
}

/** The zone unchanged when known, else the device's zone (an unknown non-empty name is logged once). */
export function resolveTimeZone(zone: string): string {
  if (isKnownTimeZone(zone)) return zone;
  if (typeof zone === "string" && zone.length > 0) logUnknownOnce(zone);
  return deviceTimeZone();
}

/** The fixed-locale wall-clock formatter of the zone `zone` resolves to. */
export function wallClockFormatter(zone: string): Intl.DateTimeFormat {
  return lookup(resolveTimeZone(zone)) ?? (lookup("UTC") as Intl.DateTimeFormat);
}
