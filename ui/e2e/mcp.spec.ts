import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { createServer } from "node:net";
import { dirname, join } from "node:path";
import { expect, invokeApp as invoke, test, VELMORA } from "./fixtures";

// The adapter is built next to the app unless named explicitly.
const ADAPTER = process.env.VELMORA_MCP_BIN ?? join(dirname(VELMORA), "velmora-mcp");

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      server.close(() => resolve(typeof address === "object" && address ? address.port : 0));
    });
  });
}

async function connect(port: number, token: string) {
  const transport = new StdioClientTransport({
    command: ADAPTER,
    env: { VELMORA_MCP_PORT: String(port), VELMORA_MCP_TOKEN: token },
    stderr: "pipe",
  });
  const client = new Client({ name: "velmora-e2e", version: "1.0.0" });
  await client.connect(transport);
  return client;
}

interface ToolText {
  isError: boolean;
  text: string;
}

async function callTool(client: Client, name: string, args: Record<string, unknown>): Promise<ToolText> {
  const result = (await client.callTool({ name, arguments: args })) as {
    isError?: boolean;
    content: Array<{ type: string; text?: string }>;
  };
  expect(result.content).toHaveLength(1);
  expect(result.content[0]?.type).toBe("text");
  return { isError: result.isError === true, text: result.content[0]?.text ?? "" };
}

/** The parsed result of a call that must succeed. */
async function ok<T>(client: Client, name: string, args: Record<string, unknown> = {}): Promise<T> {
  const { isError, text } = await callTool(client, name, args);
  expect(isError, `${name}: ${text}`).toBe(false);
  return JSON.parse(text) as T;
}

interface ProjectSummary {
  id: string;
  name: string;
  folderId: string | null;
  kind: string;
  taskCount: number;
}
interface TaskSummary {
  id: string;
  projectId: string;
  text: string;
  status: string;
  priority: string;
  dueDate: string | null;
  completedAt: string | null;
}
interface MirrorProject {
  id: string;
  name: string;
  tasks: Array<{ id: string; text: string; status: string; priority: string; dueDate: number | null; dueHasTime?: boolean }>;
}
interface Snapshot {
  hydrated: boolean;
  projects: MirrorProject[];
  trashedProjects: MirrorProject[];
}

test("an assistant drives the running app through the adapter with the official MCP client", async ({ app }) => {
  const snapshot = () => invoke(app, "getSnapshot") as Promise<Snapshot>;
  await expect.poll(async () => (await snapshot()).hydrated).toBe(true);

  const port = await freePort();
  const token = "e2e-token-5f1c";
  await invoke(app, "setMcpSettings", { patch: { enabled: true, port, token } });
  // The bridge answers once the controller has started it.
  await expect
    .poll(async () => {
      try {
        const r = await fetch(`http://127.0.0.1:${port}/mcp/tools`, { headers: { Authorization: `Bearer ${token}` } });
        return r.status;
      } catch {
        return 0;
      }
    })
    .toBe(200);

  const client = await connect(port, token);
  try {
    const { tools } = await client.listTools();
    expect(tools.map((t) => t.name)).toEqual([
      "list_projects",
      "get_project",
      "search",
      "create_project",
      "update_project_content",
      "rename_project",
      "delete_project",
      "list_tasks",
      "create_task",
      "update_task",
      "delete_task",
      "create_folder",
      "move_project",
    ]);
    const createTaskTool = tools.find((t) => t.name === "create_task");
    expect(createTaskTool?.inputSchema.required).toEqual(["projectId", "text"]);
    expect((createTaskTool?.inputSchema.properties as Record<string, { type: unknown }>).dueDate?.type).toEqual([
      "string",
      "null",
    ]);

    const demo = await ok<ProjectSummary[]>(client, "list_projects");
    expect(demo.length).toBe((await snapshot()).projects.length);

    const project = await ok<ProjectSummary>(client, "create_project", {
      name: "Moon base",
      markdown: "# Moon base\n\nNotes about the airlock.",
    });
    expect(project).toMatchObject({ name: "Moon base", folderId: null, kind: "text", taskCount: 0 });

    const task = await ok<TaskSummary>(client, "create_task", {
      projectId: project.id,
      text: "Order oxygen tanks",
      priority: "high",
      dueDate: "2026-03-14",
    });
    expect(task).toEqual({
      id: task.id,
      projectId: project.id,
      text: "Order oxygen tanks",
      status: "not_started",
      priority: "high",
      dueDate: "2026-03-14",
      completedAt: null,
    });

    const got = await ok<{ project: ProjectSummary; markdown: string }>(client, "get_project", { projectId: project.id });
    expect(got.project.taskCount).toBe(1);
    expect(got.markdown).toBe("# Moon base\n\nNotes about the airlock.\n\nOrder oxygen tanks\n");

    const hits = await ok<Array<Record<string, string>>>(client, "search", { query: "oxygen" });
    expect(hits).toContainEqual({
      kind: "task",
      title: "Order oxygen tanks",
      subtitle: "Moon base",
      projectId: project.id,
      taskId: task.id,
    });

    const listed = await ok<TaskSummary[]>(client, "list_tasks", { projectId: project.id });
    expect(listed).toEqual([task]);

    const done = await ok<TaskSummary>(client, "update_task", {
      projectId: project.id,
      taskId: task.id,
      status: "done",
      dueDate: "2026-03-14T09:30:00Z",
    });
    expect(done.status).toBe("done");
    expect(done.dueDate).toBe("2026-03-14T09:30:00.000Z");
    expect(done.completedAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);

    // Failures are tool results with isError, carrying the executor's message.
    expect(await callTool(client, "create_task", { projectId: project.id, text: "x", status: "finished" })).toEqual({
      isError: true,
      text: "field status must be one of: not_started, in_progress, done",
    });
    expect(await callTool(client, "update_task", { projectId: project.id, taskId: task.id, dueDate: "tomorrow" })).toEqual({
      isError: true,
      text: "invalid dueDate: tomorrow",
    });

    // The store saw every change before the project went to the trash.
    const before = (await snapshot()).projects.find((p) => p.id === project.id);
    expect(before?.tasks).toEqual([
      expect.objectContaining({ id: task.id, text: "Order oxygen tanks", status: "done", priority: "high", dueHasTime: true }),
    ]);

    expect(await ok(client, "delete_project", { projectId: project.id })).toEqual({ id: project.id, deleted: true });
    const after = await snapshot();
    expect(after.projects.some((p) => p.id === project.id)).toBe(false);
    expect(after.trashedProjects.find((p) => p.id === project.id)?.tasks).toHaveLength(1);
    const content = (await invoke(app, "getProjectContent", { id: project.id })) as {
      content: { content: Array<{ content?: Array<{ text: string; marks?: Array<{ type: string; attrs: Record<string, string> }> }> }> };
    };
    const lastText = content.content.content.at(-1)?.content?.[0];
    expect(lastText?.text).toBe("Order oxygen tanks");
    expect(lastText?.marks?.[0]).toMatchObject({ type: "taskHighlight", attrs: { taskId: task.id } });

    expect(await callTool(client, "get_project", { projectId: project.id })).toEqual({
      isError: true,
      text: `project not found: ${project.id}`,
    });
  } finally {
    await client.close();
  }
});

test("a wrong token or a stopped app gives a clear tool error instead of a hang", async ({ app }) => {
  await expect.poll(async () => ((await invoke(app, "getSnapshot")) as Snapshot).hydrated).toBe(true);
  const port = await freePort();
  await invoke(app, "setMcpSettings", { patch: { enabled: true, port, token: "right" } });
  await expect
    .poll(async () => (await fetch(`http://127.0.0.1:${port}/mcp/tools`, { headers: { Authorization: "Bearer right" } }).catch(() => null))?.status)
    .toBe(200);

  const wrong = await connect(port, "wrong");
  try {
    // The tools are listed all the same; the calls say what is wrong.
    expect((await wrong.listTools()).tools).toHaveLength(13);
    const r = await callTool(wrong, "list_projects", {});
    expect(r.isError).toBe(true);
    expect(r.text).toContain("VELMORA_MCP_TOKEN");
  } finally {
    await wrong.close();
  }

  await invoke(app, "setMcpSettings", { patch: { enabled: false } });
  const orphan = await connect(port, "right");
  try {
    await expect.poll(async () => (await callTool(orphan, "list_projects", {})).isError).toBe(true);
    const r = await callTool(orphan, "list_projects", {});
    expect(r.text).toContain("not reachable");
  } finally {
    await orphan.close();
  }
});
