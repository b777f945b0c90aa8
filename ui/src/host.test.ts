import { afterEach, beforeEach, describe, expect, it, type Mock, vi } from "vitest";

type Host = typeof import("./host");

// host.ts installs its event entry at load, so each test loads it afresh
// after arranging the window as the native side (or a test host) leaves it.
async function loadHost(before?: () => void): Promise<Host> {
  vi.resetModules();
  before?.();
  return import("./host");
}

let post: Mock<(message: unknown) => Promise<unknown>>;

beforeEach(() => {
  delete window.__TAVELMOOR__;
  post = vi.fn(async (_message: unknown): Promise<unknown> => null);
  window.webkit = { messageHandlers: { tavelmoor: { postMessage: post } } };
});
afterEach(() => {
  delete window.webkit;
  vi.restoreAllMocks();
});

describe("requests", () => {
  it("posts each operation as one message and passes the answer on", async () => {
    const host = await loadHost();
    post.mockResolvedValueOnce({ fileName: "a.mp4" });
    await expect(host.invoke("probe_media_file", { path: "/a.mp4" })).resolves.toEqual({ fileName: "a.mp4" });
    post.mockResolvedValueOnce(["/a.mp4"]);
    const filters = [{ name: "Media", extensions: ["mp4"] }];
    await expect(host.openDialog({ multiple: true, filters })).resolves.toEqual(["/a.mp4"]);
    post.mockResolvedValueOnce(null);
    await expect(host.saveDialog({ defaultPath: "export.mp4", filters })).resolves.toBeNull();
    host.showMessage("Hallo");
    expect(post.mock.calls.map((c) => c[0])).toEqual([
      { op: "invoke", cmd: "probe_media_file", args: { path: "/a.mp4" } },
      { op: "open", multiple: true, filters },
      { op: "save", defaultPath: "export.mp4", filters },
      { op: "message", text: "Hallo" },
    ]);
  });

  it("passes a rejection on with its text", async () => {
    const host = await loadHost();
    post.mockRejectedValueOnce(new Error("Command nope not found"));
    await expect(host.invoke("nope", {})).rejects.toThrow("Command nope not found");
  });

  it("without a native host rejects requests and alerts messages", async () => {
    const host = await loadHost();
    delete window.webkit;
    const alert = vi.spyOn(window, "alert").mockImplementation(() => undefined);
    await expect(host.invoke("probe_media_file", { path: "/a" })).rejects.toThrow();
    host.showMessage("Konnte Datei nicht lesen");
    expect(alert).toHaveBeenCalledWith("Konnte Datei nicht lesen");
  });
});

describe("events", () => {
  it("calls the listeners of that name until they stop", async () => {
    const host = await loadHost();
    const a = vi.fn();
    const b = vi.fn(() => {
      throw new Error("broken listener");
    });
    const other = vi.fn();
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const stopA = await host.listen("render-progress", a);
    await host.listen("render-progress", b);
    await host.listen("something-else", other);
    window.__TAVELMOOR__!.emit!("render-progress", { percent: 1 });
    expect(a).toHaveBeenCalledWith({ percent: 1 });
    expect(b).toHaveBeenCalledTimes(1);
    expect(other).not.toHaveBeenCalled();

    stopA();
    host.unlisten("render-progress", b);
    window.__TAVELMOOR__!.emit!("render-progress", { percent: 2 });
    expect(a).toHaveBeenCalledTimes(1);
    expect(b).toHaveBeenCalledTimes(1);
    window.__TAVELMOOR__!.emit!("no-listeners", {});
  });

  it("keeps what a test host put on the window before the page loaded", async () => {
    const host = await loadHost(() => {
      window.__TAVELMOOR__ = { localFileBase: "http://127.0.0.1:4000/files" };
    });
    expect(typeof window.__TAVELMOOR__!.emit).toBe("function");
    expect(host.localFileUrl("/tmp/My Film #1.mp4")).toBe("http://127.0.0.1:4000/files/tmp/My%20Film%20%231.mp4");
  });
});

describe("localFileUrl", () => {
  it.each([
    ["/home/anna/Videos/clip.mp4", "file:///home/anna/Videos/clip.mp4"],
    ["/home/anna/Mein Urlaub/Strand & Meer?.mov", "file:///home/anna/Mein%20Urlaub/Strand%20%26%20Meer%3F.mov"],
    ["/tmp/100%/ä.mp4", "file:///tmp/100%25/%C3%A4.mp4"],
  ])("%s → %s", async (path, url) => {
    const host = await loadHost();
    expect(host.localFileUrl(path)).toBe(url);
  });
});
