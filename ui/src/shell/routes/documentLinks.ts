import { isDeepLink, navigate } from "./route";

const OUTSIDE = /^(https?:|mailto:)/i;

/**
 * What a click on a link inside a document does: a deep link navigates
 * inside the program (before the outside-link rule, so a web address whose
 * fragment is a route still opens here), a link to this origin navigates to
 * its fragment, a web or mail address opens outside; anything else, or an
 * address that does not parse, keeps the default.
 */
export type LinkAction = { kind: "navigate"; route: string } | { kind: "open"; url: string } | { kind: "ignoreClick" } | { kind: "default" };

export function linkAction(href: string, base: string = window.location.href): LinkAction {
  let url: URL;
  try {
    url = new URL(href, base);
  } catch {
    return { kind: "default" };
  }
  if (isDeepLink(href, base)) return { kind: "navigate", route: url.hash };
  if (url.origin === new URL(base).origin && url.origin !== "null") {
    return url.hash ? { kind: "navigate", route: url.hash } : { kind: "ignoreClick" };
  }
  if (OUTSIDE.test(href.trim())) return { kind: "open", url: href.trim() };
  return { kind: "default" };
}

/** The editor calls this for clicks inside the document; true when the click was handled here. */
export function handleDocumentLinkClick(event: MouseEvent | { target: EventTarget | null; preventDefault(): void }): boolean {
  const target = event.target instanceof Element ? event.target.closest("a[href]") : null;
  if (!target) return false;
  const action = linkAction(target.getAttribute("href") ?? "");
  switch (action.kind) {
    case "navigate":
      event.preventDefault();
      navigate(action.route);
      return true;
    case "ignoreClick":
      event.preventDefault();
      return true;
    case "open":
      event.preventDefault();
      window.open(action.url, "_blank", "noopener,noreferrer");
      return true;
    default:
      return false;
  }
}
