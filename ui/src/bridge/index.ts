export { Bridge, getBridge, invoke, isNativeShell, listen } from "./bridge";
export { createBrowserTransport, takeToken } from "./browserTransport";
export { createDesktopTransport, hasDesktopBridge } from "./desktopTransport";
export { CommandError, type InvokeReply, type Transport } from "./types";
