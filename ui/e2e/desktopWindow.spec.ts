import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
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
function startDesktop(dataDir: string, display: string, env: Record<string, string> = {}) {
  const child: ChildProcess = spawn(VELMORA, ["--data-dir", dataDir], { env: { ...process.env, ...env, DISPLAY: display } });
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

/** The first visible window whose title matches `name`, once it has appeared. */
async function findWindow(display: string, name: string, timeoutMs = 15_000): Promise<string> {
  const end = Date.now() + timeoutMs;
  for (;;) {
    try {
      return xdotool(display, "search", "--onlyvisible", "--name", name).trim().split("\n")[0]!;
    } catch {
      // xdotool fails while no window matches.
    }
    if (Date.now() > end) throw new Error(`no window titled ${name} appeared`);
    await sleep(200);
  }
}

/** A new text project, open when the program starts next; its document is a heading and an empty paragraph. */
async function seedOpenProject(dataDir: string, name: string): Promise<string> {
  const setup = await startApp(dataDir);
  try {
    await waitForHydration(setup);
    const id = await call<string>(setup, "addProject", { name, kind: "text" });
    await call(setup, "setActiveView", { view: "project" });
    await call(setup, "setActiveProject", { id });
    await call(setup, "flushPendingWrites");
    return id;
  } finally {
    expect(await setup.stop()).toBe(0);
  }
}

// What a window manager sends for the close button (WM_PROTOCOLS with
// WM_DELETE_WINDOW), sent the moment a line arrives on standard input: the
// interpreter starts ahead, so nothing lies between the last key and the close.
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
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
if not d:
    sys.exit("cannot open the display")
event = XEvent()
event.xclient.type = 33
event.xclient.window = int(sys.argv[1])
event.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
print("armed", flush=True)
sys.stdin.readline()
x.XSendEvent(d, int(sys.argv[1]), 0, 0, ctypes.byref(event))
x.XFlush(d)
x.XCloseDisplay(d)
`;

/** A close request for `window`, ready to go; `send` delivers it and resolves when it has gone out. */
async function armClose(display: string, window: string): Promise<{ send(): Promise<void> }> {
  const sender = spawn("python3", ["-c", SEND_CLOSE, window], { env: { ...process.env, DISPLAY: display } });
  let output = "";
  sender.stdout.on("data", (chunk: Buffer) => (output += chunk.toString()));
  sender.stderr.on("data", (chunk: Buffer) => (output += chunk.toString()));
  const done = new Promise<number | null>((resolve) => sender.on("exit", (code) => resolve(code)));
  for (let i = 0; i < 300 && !output.includes("armed"); i++) {
    if (sender.exitCode !== null) break;
    await sleep(50);
  }
  if (!output.includes("armed")) throw new Error(`the close sender did not start:\n${output}`);
  return {
    async send() {
      sender.stdin.write("\n");
      expect(await done, output).toBe(0);
    },
  };
}

const storedText = async (app: Parameters<typeof call>[0], id: string) =>
  JSON.stringify((await call<{ content: unknown }>(app, "getProjectContent", { id })).content);

test("a sentence typed in the desktop window and the window closed at once is there after a restart", async ({ dataDir }) => {
  const id = await seedOpenProject(dataDir, "Closing");
  const x = await startXvfb();
  const desktop = startDesktop(dataDir, x.display);
  try {
    await desktop.waitFor("page painted (desktop)", 90_000);
    // The document arrives just after the first screen.
    await sleep(3000);
    const window = await findWindow(x.display, "^Velmora$");
    xdotool(x.display, "windowfocus", window);
    // The heading sits at the top left of the text column (sidebar 261 px, page and sheet padding).
    xdotool(x.display, "mousemove", "--window", window, "340", "70", "click", "1");
    xdotool(x.display, "key", "--window", window, "ctrl+End");
    const close = await armClose(x.display, window);
    // A quick typist's pace: each key restarts the page's 200 ms save, so none is sent before the close.
    xdotool(x.display, "type", "--delay", "100", "Typed just before closing.");
    await close.send();
    const code = await Promise.race([desktop.exited, sleep(15_000).then(() => "still running")]);
    expect(code, desktop.output()).toBe(0);
  } finally {
    desktop.kill();
    x.stop();
  }

  const after = await startApp(dataDir);
  try {
    await waitForHydration(after);
    expect(await storedText(after, id), desktop.output()).toContain("Typed just before closing.");
  } finally {
    expect(await after.stop()).toBe(0);
  }
});

test("Markdown exported in the desktop window goes where the save dialog says", async ({ dataDir }) => {
  await seedOpenProject(dataDir, "Exported");
  // The dialog starts in the home folder when there is no downloads folder.
  const home = join(dataDir, "home");
  mkdirSync(home);
  const x = await startXvfb();
  const desktop = startDesktop(dataDir, x.display, { HOME: home, XDG_CONFIG_HOME: join(home, ".config") });
  try {
    await desktop.waitFor("page painted (desktop)", 90_000);
    await sleep(3000);
    const window = await findWindow(x.display, "^Velmora$");
    // The project actions button at the sheet's top right, then its "Export to .md".
    xdotool(x.display, "mousemove", "--window", window, "819", "36", "click", "1");
    await sleep(500);
    xdotool(x.display, "mousemove", "--window", window, "905", "81", "click", "1");
    const dialog = await findWindow(x.display, "^Exported\\.md$");
    xdotool(x.display, "windowfocus", dialog);
    xdotool(x.display, "key", "--window", dialog, "Return");
    await expect.poll(() => existsSync(join(home, "Exported.md")), { timeout: 15_000 }).toBe(true);
    await expect.poll(() => readFileSync(join(home, "Exported.md"), "utf8")).toContain("# Exported");
    expect(desktop.output()).not.toContain("saving a file failed");
  } finally {
    desktop.kill();
    x.stop();
  }
});
