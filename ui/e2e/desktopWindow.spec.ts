import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { existsSync } from "node:fs";
import { expect, invokeApp as call, startApp, test, VELMORA, waitForHydration } from "./fixtures";

// The real desktop window under Xvfb, driven with xdotool; the data is set up
// and read back through browser mode on the same data folder.
test.describe.configure({ timeout: 180_000 });

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

async function startXvfb(): Promise<{ display: string; stop(): void }> {
  for (let n = 130; n < 160; n++) {
    if (existsSync(`/tmp/.X11-unix/X${n}`) || existsSync(`/tmp/.X${n}-lock`)) continue;
    const server = spawn("Xvfb", [`:${n}`, "-screen", "0", "1400x900x24", "-nolisten", "tcp"], { stdio: "ignore" });
    for (let i = 0; i < 100 && !existsSync(`/tmp/.X11-unix/X${n}`); i++) await sleep(50);
    if (!existsSync(`/tmp/.X11-unix/X${n}`)) {
      server.kill();
      continue;
    }
    return { display: `:${n}`, stop: () => server.kill() };
  }
  throw new Error("no free X display for Xvfb");
}

/** The desktop window on `dataDir`; its output is kept for the lines the test waits for. */
function startDesktop(dataDir: string, display: string) {
  const child: ChildProcess = spawn(VELMORA, ["--data-dir", dataDir], { env: { ...process.env, DISPLAY: display } });
  let output = "";
  child.stdout!.on("data", (chunk: Buffer) => (output += chunk.toString()));
  child.stderr!.on("data", (chunk: Buffer) => (output += chunk.toString()));
  const exited = new Promise<number | null>((resolve) => child.on("exit", (code) => resolve(code)));
  return {
    exited,
    output: () => output,
    async waitFor(line: string, timeoutMs: number) {
      const end = Date.now() + timeoutMs;
      while (!output.includes(line)) {
        if (Date.now() > end || child.exitCode !== null) throw new Error(`the window never printed "${line}":\n${output}`);
        await sleep(100);
      }
    },
    kill: () => child.kill("SIGKILL"),
  };
}

const xdotool = (display: string, ...args: string[]) =>
  execFileSync("xdotool", args, { env: { ...process.env, DISPLAY: display } }).toString();

// What a window manager sends for the close button: WM_PROTOCOLS / WM_DELETE_WINDOW.
const SEND_CLOSE = `
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
d = x.XOpenDisplay(None)
if not d:
    sys.exit("cannot open the display")
event = XEvent()
event.xclient.type = 33
event.xclient.window = int(sys.argv[1])
event.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(d, int(sys.argv[1]), 0, 0, ctypes.byref(event))
x.XFlush(d)
x.XCloseDisplay(d)
`;

const storedText = async (app: Parameters<typeof call>[0], id: string) =>
  JSON.stringify((await call<{ content: unknown }>(app, "getProjectContent", { id })).content);

test("a sentence typed in the desktop window and the window closed at once is there after a restart", async ({ dataDir }) => {
  // A project open on start, its document a heading and an empty paragraph.
  const setup = await startApp(dataDir);
  let id = "";
  try {
    await waitForHydration(setup);
    id = await call<string>(setup, "addProject", { name: "Closing", kind: "text" });
    await call(setup, "setActiveView", { view: "project" });
    await call(setup, "setActiveProject", { id });
    await call(setup, "flushPendingWrites");
  } finally {
    expect(await setup.stop()).toBe(0);
  }

  const x = await startXvfb();
  const desktop = startDesktop(dataDir, x.display);
  try {
    await desktop.waitFor("page painted (desktop)", 90_000);
    // The document arrives just after the first screen.
    await sleep(3000);
    const window = xdotool(x.display, "search", "--onlyvisible", "--name", "^Velmora$").trim().split("\n")[0]!;
    xdotool(x.display, "windowfocus", window);
    // The heading sits at the top left of the text column (sidebar 261 px, page and sheet padding).
    xdotool(x.display, "mousemove", "--window", window, "340", "70", "click", "1");
    xdotool(x.display, "key", "--window", window, "ctrl+End");
    xdotool(x.display, "type", "--delay", "15", "Typed just before closing.");
    execFileSync("python3", ["-c", SEND_CLOSE, window], { env: { ...process.env, DISPLAY: x.display } });
    const code = await Promise.race([desktop.exited, sleep(15_000).then(() => "still running")]);
    expect(code, desktop.output()).toBe(0);
  } finally {
    desktop.kill();
    x.stop();
  }

  const after = await startApp(dataDir);
  try {
    await waitForHydration(after);
    expect(await storedText(after, id)).toContain("Typed just before closing.");
  } finally {
    expect(await after.stop()).toBe(0);
  }
});
