import { test as base, expect, type Page } from "@playwright/test";
import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

export const VELMORA = process.env.VELMORA_BIN ?? resolve(fileURLToPath(new URL("../../build/velmora", import.meta.url)));

export interface RunningApp {
  /** The printed address, token included. */
  url: string;
  origin: string;
  token: string;
  dataDir: string;
  /** SIGTERM, then the exit code. */
  stop(): Promise<number | null>;
}

/** Starts `velmora --serve` on a data folder and waits for the address line. */
export async function startApp(dataDir: string): Promise<RunningApp> {
  const child: ChildProcess = spawn(VELMORA, ["--serve", "--data-dir", dataDir], { stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  const url = await new Promise<string>((resolveUrl, reject) => {
    const timer = setTimeout(() => reject(new Error(`velmora printed no address:\n${output}`)), 20_000);
    child.stdout!.on("data", (chunk: Buffer) => {
      output += chunk.toString();
      const line = output.split("\n").find((l) => l.startsWith("http://127.0.0.1:"));
      if (line) {
        clearTimeout(timer);
        resolveUrl(line.trim());
      }
    });
    child.stderr!.on("data", (chunk: Buffer) => (output += chunk.toString()));
    child.on("exit", (code) => reject(new Error(`velmora exited (${code}):\n${output}`)));
  });
  const parsed = new URL(url);
  const exited = new Promise<number | null>((r) => child.on("exit", (code) => r(code)));
  return {
    url,
    origin: parsed.origin,
    token: parsed.searchParams.get("token") ?? "",
    dataDir,
    async stop() {
      child.kill("SIGTERM");
      return exited;
    },
  };
}

export const test = base.extend<{ dataDir: string; app: RunningApp }>({
  dataDir: async ({}, use) => {
    const dir = mkdtempSync(join(tmpdir(), "velmora-e2e-"));
    await use(dir);
    rmSync(dir, { recursive: true, force: true });
  },
  app: async ({ dataDir }, use) => {
    const app = await startApp(dataDir);
    await use(app);
    expect(await app.stop()).toBe(0);
  },
});

export { expect };

/** Where a command goes: a running app's origin and its token. */
export type AppAddress = Pick<RunningApp, "origin" | "token">;

export interface CoreReply<T = unknown> {
  ok: boolean;
  result?: T;
  error?: string;
}

/** Sends one command to a running app from the test process; the reply as it came. */
export async function invokeReply<T = unknown>(app: AppAddress, name: string, args: Record<string, unknown> = {}): Promise<CoreReply<T>> {
  const response = await fetch(`${app.origin}/api/invoke`, {
    method: "POST",
    headers: { "Content-Type": "application/json", Authorization: `Bearer ${app.token}` },
    body: JSON.stringify({ name, args }),
  });
  return (await response.json()) as CoreReply<T>;
}

/** The command's result; its error is thrown with the command's name. */
export async function invokeApp<T = unknown>(app: AppAddress, name: string, args: Record<string, unknown> = {}): Promise<T> {
  const reply = await invokeReply<T>(app, name, args);
  if (!reply.ok) throw new Error(`${name}: ${reply.error}`);
  return reply.result as T;
}

/** Waits until the app has loaded its data. */
export async function waitForHydration(app: AppAddress): Promise<void> {
  await expect.poll(async () => (await invokeApp<{ hydrated: boolean }>(app, "getSnapshot")).hydrated).toBe(true);
}

/**
 * Opens an event stream in the page, makes `call` once the stream is open,
 * and resolves with the payload of the first `eventName` event.
 */
export function nextEventAfterCall(
  page: Page,
  token: string,
  eventName: string,
  call: { name: string; args: Record<string, unknown> },
): Promise<unknown> {
  return page.evaluate(
    ({ token, eventName, call }) =>
      new Promise<unknown>((resolve) => {
        const source = new EventSource(`/api/events?token=${token}`);
        source.onmessage = (m) => {
          const data = JSON.parse(m.data as string) as { name: string; payload: unknown };
          if (data.name === eventName) {
            source.close();
            resolve(data.payload);
          }
        };
        source.onopen = () =>
          fetch("/api/invoke", {
            method: "POST",
            headers: { "Content-Type": "application/json", Authorization: `Bearer ${token}` },
            body: JSON.stringify(call),
          });
      }),
    { token, eventName, call },
  );
}
