import { getStoreMirror } from "../../store";
import { resolveTimeZone } from "./timeZone";

/** The user's time-zone setting, resolved (empty means the device's zone). */
export function userTimeZone(): string {
  const zone = getStoreMirror().state.timezone;
  return resolveTimeZone(typeof zone === "string" ? zone : "");
}
