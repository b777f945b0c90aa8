import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { invoke, listen, saveDialog } from "../host";
import type { PickedPath } from "../host";
import { deferred } from "../deferred";
import { createProject } from "../store";
import type { RenderProgress, VideoProject } from "../types";
import { ExportDialog } from "./ExportDialog";

vi.mock("../host", () => ({
  invoke: vi.fn(),
  listen: vi.fn(),
  saveDialog: vi.fn(),
}));

const invokeMock = vi.mocked(invoke);
const listenMock = vi.mocked(listen);
const saveMock = vi.mocked(saveDialog);

// A stand-in event channel: listeners by name, each with its stop function.
let handlers: Set<(payload: unknown) => void>;
let stops: ReturnType<typeof vi.fn>[];

beforeEach(() => {
  handlers = new Set();
  stops = [];
  listenMock.mockImplementation(async (name, handler) => {
    expect(name).toBe("render-progress");
    const h = handler as (payload: unknown) => void;
    handlers.add(h);
    const stop = vi.fn(() => handlers.delete(h));
    stops.push(stop);
    return stop;
  });
});
afterEach(() => {
  vi.resetAllMocks();
});

function emit(payload: RenderProgress) {
  act(() => handlers.forEach((h) => h(payload)));
}

const startButton = () => screen.getByRole("button", { name: /Export starten|Rendert\.\.\./ });
const bar = () => document.querySelector(".progress-bar");
const fill = () => document.querySelector<HTMLElement>(".progress-bar-fill");
const message = () => document.querySelector(".error-text, .success-text")?.textContent ?? null;

function renderDialog(project: VideoProject = createProject("Film")) {
  const onClose = vi.fn();
  const onSetExportSettings = vi.fn();
  const view = render(<ExportDialog project={project} onSetExportSettings={onSetExportSettings} onClose={onClose} />);
  return { ...view, onClose, onSetExportSettings, project };
}

async function chooseTarget(path: PickedPath | null) {
  saveMock.mockResolvedValueOnce(path);
  await userEvent.click(screen.getByRole("button", { name: "Zielpfad wählen..." }));
}

// Starts a render whose invoke stays pending; returns its job id and answer.
async function startRender() {
  const answer = deferred<string>();
  invokeMock.mockReturnValueOnce(answer.promise as Promise<never>);
  await userEvent.click(startButton());
  const args = invokeMock.mock.lastCall![1] as { jobId: string };
  return { jobId: args.jobId, answer };
}

describe("ExportDialog", () => {
  it("opens with no target, start disabled, no bar and no message", async () => {
    renderDialog();
    await act(async () => undefined);
    expect(listenMock).toHaveBeenCalledTimes(1);
    expect(screen.getByText("Kein Zielpfad gewählt")).toHaveProperty("className", "hint");
    expect(startButton()).toHaveProperty("disabled", true);
    expect(bar()).toBeNull();
    expect(message()).toBeNull();
    expect(screen.getByRole("heading", { name: "Exportieren" })).toBeTruthy();
  });

  it("proposes the document's file name; a cancel keeps the previous target", async () => {
    renderDialog();
    await chooseTarget("/out/film.mp4");
    expect(saveMock).toHaveBeenCalledWith({ defaultPath: "export.mp4", filters: [{ name: "MP4", extensions: ["mp4"] }] });
    expect(screen.getByText("/out/film.mp4")).toBeTruthy();
    expect(startButton()).toHaveProperty("disabled", false);
    await chooseTarget(null);
    expect(screen.getByText("/out/film.mp4")).toBeTruthy();
  });

  it("names a target path that the native side refused and keeps the previous target", async () => {
    renderDialog();
    const problem = () => document.querySelector(".target-problem")?.textContent ?? null;
    const refused = { path: "/tmp/\uFFFD\uFFFD/export.mp4", error: "the path is not valid UTF-8; rename the file or the folder that holds it" };
    await chooseTarget(refused);
    expect(problem()).toBe(`Zielpfad nicht verwendbar: ${refused.path}\n${refused.error}`);
    expect(screen.getByText("Kein Zielpfad gewählt")).toBeTruthy();
    expect(startButton()).toHaveProperty("disabled", true);

    await chooseTarget("/out/film.mp4");
    expect(problem()).toBeNull();
    await chooseTarget(refused);
    expect(screen.getByText("/out/film.mp4")).toBeTruthy();
    expect(startButton()).toHaveProperty("disabled", false);
    expect(problem()).toContain(refused.path);
    await chooseTarget(null); // a cancel takes the stale message away
    expect(problem()).toBeNull();
    expect(screen.getByText("/out/film.mp4")).toBeTruthy();
  });

  it("follows its own job from start to success", async () => {
    const { project } = renderDialog();
    await chooseTarget("/out/film.mp4");
    const { jobId, answer } = await startRender();
    expect(invokeMock).toHaveBeenCalledWith("render_project", {
      projectJson: JSON.stringify(project),
      outputPath: "/out/film.mp4",
      jobId,
    });
    expect(jobId).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(bar()?.textContent).toBe("0%");
    expect(startButton().textContent).toBe("Rendert...");
    expect(startButton()).toHaveProperty("disabled", true);

    emit({ jobId: "another-job", percent: 77, done: true, error: "not ours" });
    expect(bar()?.textContent).toBe("0%");
    expect(message()).toBeNull();

    const steps: [number | null, string, string][] = [
      [42.6, "43%", "42.6%"],
      [null, "43%", "42.6%"], // a percent that is no number keeps the bar
      [12.5, "13%", "12.5%"],
    ];
    for (const [percent, text, width] of steps) {
      emit({ jobId, percent, done: false, error: null });
      expect(bar()?.textContent).toBe(text);
      expect(fill()?.style.width).toBe(width);
    }

    emit({ jobId, percent: 100, done: true, error: null });
    expect(bar()).toBeNull();
    expect(message()).toBe("Export erfolgreich: /out/film.mp4");
    expect(document.querySelector(".success-text")).not.toBeNull();
    expect(startButton().textContent).toBe("Export starten");
    expect(startButton()).toHaveProperty("disabled", false);
    await act(async () => answer.resolve("/out/film.mp4"));
    expect(message()).toBe("Export erfolgreich: /out/film.mp4");
  });

  it("shows a failed render's text, whichever of event and answer comes first; a new start clears it", async () => {
    renderDialog();
    await chooseTarget("/out/film.mp4");
    const text = "ffmpeg exited with code 1: Unknown encoder 'libx265'";
    const first = await startRender();
    emit({ jobId: first.jobId, percent: 0, done: true, error: text });
    await act(async () => first.answer.reject(new Error(text)));
    expect(bar()).toBeNull();
    expect(document.querySelector(".error-text")?.textContent).toBe(text);
    expect(startButton()).toHaveProperty("disabled", false);

    const second = await startRender();
    expect(message()).toBeNull();
    expect(bar()?.textContent).toBe("0%");
    await act(async () => second.answer.reject(new Error(text)));
    emit({ jobId: second.jobId, percent: 0, done: true, error: text });
    expect(document.querySelector(".error-text")?.textContent).toBe(text);
    expect(bar()).toBeNull();
  });

  it("shows the failed invoke's text unchanged when no event comes", async () => {
    renderDialog();
    await chooseTarget("/out/film.mp4");
    const { answer } = await startRender();
    await act(async () => answer.reject(new Error("invalid project JSON: expected a number for `volume` at line 1 column 420")));
    expect(bar()).toBeNull();
    expect(message()).toBe("invalid project JSON: expected a number for `volume` at line 1 column 420");
    expect(startButton()).toHaveProperty("disabled", false);
  });

  it("ignores the late answer of a job it no longer follows", async () => {
    renderDialog();
    await chooseTarget("/out/film.mp4");
    const first = await startRender();
    emit({ jobId: first.jobId, percent: 100, done: true, error: null });
    const second = await startRender();
    await act(async () => first.answer.reject(new Error("late")));
    expect(bar()?.textContent).toBe("0%");
    expect(message()).toBeNull();
    emit({ jobId: first.jobId, percent: 50, done: false, error: null });
    expect(bar()?.textContent).toBe("0%");
    emit({ jobId: second.jobId, percent: 50, done: false, error: null });
    expect(bar()?.textContent).toBe("50%");
  });

  it("stops listening on close; a new dialog starts afresh and ignores the earlier job", async () => {
    const first = renderDialog();
    await chooseTarget("/out/film.mp4");
    const { jobId } = await startRender();
    first.unmount();
    expect(stops).toHaveLength(1);
    expect(stops[0]).toHaveBeenCalledTimes(1);
    expect(handlers.size).toBe(0);

    renderDialog();
    await act(async () => undefined);
    expect(screen.getByText("Kein Zielpfad gewählt")).toBeTruthy();
    emit({ jobId, percent: 100, done: true, error: null });
    expect(message()).toBeNull();
    expect(bar()).toBeNull();
  });

  it("stops a registration that completes only after the dialog closed", async () => {
    const registration = deferred<() => void>();
    listenMock.mockReturnValueOnce(registration.promise);
    const { unmount } = renderDialog();
    unmount();
    const stop = vi.fn();
    await act(async () => registration.resolve(stop));
    expect(stop).toHaveBeenCalledTimes(1);
  });

  it("closes on the backdrop and on Schließen, not on a click inside the box", async () => {
    const { onClose } = renderDialog();
    await userEvent.click(screen.getByRole("heading", { name: "Exportieren" }));
    await userEvent.click(screen.getByRole("dialog"));
    expect(onClose).not.toHaveBeenCalled();
    await userEvent.click(document.querySelector(".modal-backdrop")!);
    expect(onClose).toHaveBeenCalledTimes(1);
    await userEvent.click(screen.getByRole("button", { name: "Schließen" }));
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it("closes only on a press and release both on the backdrop, and on Escape", async () => {
    const user = userEvent.setup();
    const { onClose } = renderDialog();
    const backdrop = document.querySelector(".modal-backdrop")!;
    const box = screen.getByRole("dialog");
    // Selecting text in the box and letting go over the backdrop.
    await user.pointer([{ keys: "[MouseLeft>]", target: box }, { target: backdrop }, { keys: "[/MouseLeft]" }]);
    expect(onClose).not.toHaveBeenCalled();
    // A press on the backdrop released in the box is no click on it either.
    await user.pointer([{ keys: "[MouseLeft>]", target: backdrop }, { target: box }, { keys: "[/MouseLeft]" }]);
    expect(onClose).not.toHaveBeenCalled();
    await user.keyboard("{Escape}");
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("is a modal dialog that takes the focus and keeps Tab inside, and gives the focus back", async () => {
    const user = userEvent.setup();
    const outside = document.createElement("button");
    outside.textContent = "Export";
    document.body.append(outside);
    outside.focus();
    const { unmount } = renderDialog();
    const box = screen.getByRole("dialog");
    expect(box.getAttribute("aria-modal")).toBe("true");
    expect(document.activeElement).toBe(box);
    // Codec, Qualität, Zielpfad wählen..., Schließen; the start is disabled.
    const order: string[] = [];
    for (let i = 0; i < 5; i++) {
      await user.tab();
      order.push((document.activeElement as HTMLElement).textContent?.slice(0, 12) ?? "");
      expect(box.contains(document.activeElement)).toBe(true);
    }
    expect(order.slice(2)).toEqual(["Zielpfad wäh", "Schließen", order[0]]);
    await user.tab({ shift: true });
    expect(document.activeElement?.textContent).toBe("Schließen");
    // From outside the box (a press on the backdrop drops the focus), Tab
    // comes back in.
    (document.activeElement as HTMLElement).blur();
    await user.tab();
    expect(box.contains(document.activeElement)).toBe(true);
    unmount();
    expect(document.activeElement).toBe(outside);
    outside.remove();
  });

  it("keeps Tab and Shift+Tab inside in the shapes this web view reports them", () => {
    renderDialog();
    const box = screen.getByRole("dialog");
    const [codec, quality] = screen.getAllByRole("combobox");
    const close = screen.getByRole("button", { name: "Schließen" });
    // WebKitGTK sends Shift+Tab as ISO_Left_Tab: key "Unidentified", code "Tab".
    const shiftTabOfWebKit = { key: "Unidentified", code: "Tab", shiftKey: true };
    const cases: [string, HTMLElement, KeyboardEventInit, HTMLElement, boolean][] = [
      ["Shift+Tab of WebKitGTK from the box", box, shiftTabOfWebKit, close, true],
      ["Shift+Tab of WebKitGTK from the first control", codec, shiftTabOfWebKit, close, true],
      ["Shift+Tab of WebKitGTK between controls, left to the web view", quality, shiftTabOfWebKit, quality, false],
      ["Tab from the last control", close, { key: "Tab", code: "Tab" }, codec, true],
      ["Shift+Tab without a code", codec, { key: "Tab", shiftKey: true }, close, true],
    ];
    const names = new Map<Element | null, string>([
      [box, "the box"],
      [codec, "Codec"],
      [quality, "Qualität"],
      [close, "Schließen"],
    ]);
    for (const [what, from, init, to, prevented] of cases) {
      from.focus();
      const event = new KeyboardEvent("keydown", { ...init, bubbles: true, cancelable: true });
      from.dispatchEvent(event);
      const focused = names.get(document.activeElement) ?? document.activeElement?.outerHTML;
      expect([what, event.defaultPrevented, focused]).toEqual([what, prevented, names.get(to)]);
    }
  });

  it("takes the focus back when anything moves it behind the backdrop", () => {
    const behind = document.createElement("button");
    behind.textContent = "Clip löschen";
    document.body.append(behind);
    renderDialog();
    const box = screen.getByRole("dialog");
    screen.getByRole("button", { name: "Schließen" }).focus();
    behind.focus();
    expect(document.activeElement).toBe(box);
    behind.remove();
  });

  it("names the file that its render wrote, not a target chosen after it", async () => {
    renderDialog();
    await chooseTarget("/out/first.mp4");
    const { jobId } = await startRender();
    await chooseTarget("/out/second.mp4");
    emit({ jobId, percent: 100, done: true, error: null });
    expect(message()).toBe("Export erfolgreich: /out/first.mp4");
    expect(screen.getByText("/out/second.mp4")).toBeTruthy();
    // Choosing yet another target after the success keeps the message.
    await chooseTarget("/out/third.mp4");
    expect(message()).toBe("Export erfolgreich: /out/first.mp4");
  });

  it("keeps the error text's lines and shows its end", async () => {
    renderDialog();
    await chooseTarget("/out/film.mp4");
    const { jobId } = await startRender();
    const text = "ffmpeg exited with code 1: ffmpeg version 5.1\n  built with gcc\n/missing.mp4: No such file or directory";
    const scrolled: number[] = [];
    const spy = vi.spyOn(HTMLElement.prototype, "scrollHeight", "get").mockReturnValue(900);
    emit({ jobId, percent: 0, done: true, error: text });
    const paragraph = document.querySelector<HTMLElement>(".error-text")!;
    scrolled.push(paragraph.scrollTop);
    spy.mockRestore();
    expect(paragraph.textContent).toBe(text);
    expect(scrolled).toEqual([900]);
  });

  it("shows the last lines of FFmpeg's failure first, above the whole text", async () => {
    renderDialog();
    await chooseTarget("/ro/out.mp4");
    const cause = () => document.querySelector(".error-cause")?.textContent ?? null;
    const first = await startRender();
    const text =
      "ffmpeg exited with code 1: 0.000000, bitrate: N/A\n" +
      "  Stream #0:0: Video: rawvideo (RGB[24] / 0x18424752), rgb24, 64x36\n".repeat(60) +
      "[out#0/mp4 @ 0x55] Error opening output /ro/out.mp4: Read-only file system\n" +
      "Error opening output file /ro/out.mp4.\n" +
      "Error opening output files: Read-only file system\n";
    emit({ jobId: first.jobId, percent: 0, done: true, error: text });
    expect(cause()).toBe(
      "[out#0/mp4 @ 0x55] Error opening output /ro/out.mp4: Read-only file system\n" +
        "Error opening output file /ro/out.mp4.\n" +
        "Error opening output files: Read-only file system",
    );
    expect(document.querySelector(".error-text")?.textContent).toBe(text);
    const [summary, whole] = [...document.querySelectorAll(".error-cause, .error-text")];
    expect([summary.className, whole.className]).toEqual(["error-cause", "error-text"]);

    // A failure of one line is shown once; a new start clears both.
    const second = await startRender();
    expect(cause()).toBeNull();
    await act(async () => second.answer.reject(new Error("invalid project JSON: expected a number at line 1 column 9")));
    expect(cause()).toBeNull();
    expect(message()).toBe("invalid project JSON: expected a number at line 1 column 9");
  });

  it("shows the document's choices and reports a change as a one-key patch", async () => {
    const project = createProject("Film");
    const { onSetExportSettings } = renderDialog({ ...project, exportSettings: { ...project.exportSettings, codec: "h265" } });
    const [codec, quality] = screen.getAllByRole("combobox") as HTMLSelectElement[];
    expect([...codec.options].map((o) => [o.value, o.text])).toEqual([
      ["h264", "H.264 (kompatibel)"],
      ["h265", "H.265 (kleinere Datei)"],
    ]);
    expect([...quality.options].map((o) => [o.value, o.text])).toEqual([
      ["low", "Niedrig"],
      ["medium", "Mittel"],
      ["high", "Hoch"],
      ["source", "Quellqualität"],
    ]);
    expect(codec.selectedOptions[0].text).toBe("H.265 (kleinere Datei)");
    expect(quality.selectedOptions[0].text).toBe("Hoch");
    await userEvent.selectOptions(quality, "source");
    expect(onSetExportSettings).toHaveBeenCalledWith({ qualityPreset: "source" });
    await userEvent.selectOptions(codec, "h264");
    expect(onSetExportSettings).toHaveBeenLastCalledWith({ codec: "h264" });
  });
});
