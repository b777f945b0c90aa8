import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { invoke, openDialog, showMessage } from "../host";
import { deferred } from "../deferred";
import { createProject, projectReducer, useProject } from "../store";
import type { MediaAsset, ProbeResult, Track } from "../types";
import { MediaLibrary } from "./MediaLibrary";

vi.mock("../host", () => ({
  invoke: vi.fn(),
  openDialog: vi.fn(),
  showMessage: vi.fn(),
}));

const invokeMock = vi.mocked(invoke);
const openMock = vi.mocked(openDialog);
const messageMock = vi.mocked(showMessage);

afterEach(() => {
  vi.resetAllMocks();
  vi.restoreAllMocks();
});

function probe(fileName: string, fields: Partial<ProbeResult> = {}): ProbeResult {
  return { fileName, durationSeconds: 4, width: 1280, height: 720, hasVideo: true, hasAudio: true, ...fields };
}

// The library inside a real store, so added assets are listed as they come.
function Library() {
  const { project, addAsset, addClipToTrack } = useProject("Test");
  return <MediaLibrary assets={project.mediaAssets} tracks={project.tracks} onAssetAdded={addAsset} onAddClip={addClipToTrack} />;
}

const names = () => screen.queryAllByText(/\.(mp4|mp3)$/).map((e) => e.textContent);

describe("import", () => {
  it("probes one file after another; a failed file costs one console line and one message box", async () => {
    const answers = [deferred<ProbeResult>(), deferred<ProbeResult>(), deferred<ProbeResult>()];
    const paths = ["/m/a.mp4", "/m/b.mp4", "/m/c d.mp3"];
    openMock.mockResolvedValue(paths);
    invokeMock.mockImplementation((_cmd, args) => answers[paths.indexOf(args.path as string)].promise as Promise<never>);
    const consoleError = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const user = userEvent.setup();
    render(<Library />);

    await user.click(screen.getByRole("button", { name: "+ Importieren" }));
    expect(openMock).toHaveBeenCalledWith({
      multiple: true,
      filters: [{ name: "Media", extensions: ["mp4", "mov", "mkv", "webm", "mp3", "wav", "aac", "m4a"] }],
    });
    expect(invokeMock.mock.calls).toEqual([["probe_media_file", { path: "/m/a.mp4" }]]);

    await act(async () => answers[0].resolve(probe("a.mp4")));
    expect(names()).toEqual(["a.mp4"]); // listed while the others are still probed
    expect(invokeMock).toHaveBeenCalledTimes(2);

    const failure = new Error("ffprobe exited with code 1: b.mp4: Invalid data found when processing input");
    await act(async () => answers[1].reject(failure));
    expect(consoleError).toHaveBeenCalledTimes(1);
    expect(consoleError).toHaveBeenCalledWith("probe failed", failure);
    expect(messageMock.mock.calls).toEqual([
      ["Konnte Datei nicht lesen: /m/b.mp4\nffprobe exited with code 1: b.mp4: Invalid data found when processing input"],
    ]);
    // The message box does not hold up the third probe.
    expect(invokeMock).toHaveBeenLastCalledWith("probe_media_file", { path: "/m/c d.mp3" });

    await act(async () => answers[2].resolve(probe("c d.mp3", { hasVideo: false, width: null, height: null })));
    expect(names()).toEqual(["a.mp4", "c d.mp3"]);
    expect(invokeMock).toHaveBeenCalledTimes(3);
    expect(messageMock).toHaveBeenCalledTimes(1);
  });

  it("names each path that the native side refused, in its turn, and imports the others of the pick", async () => {
    const refused = "the path is not valid UTF-8; rename the file or the folder that holds it";
    openMock.mockResolvedValue([
      "/m/a.mp4",
      { path: "/m/\uFFFD\uFFFD/b.mp4", error: refused },
      "/m/c.mp4",
      { path: "/m/d\uFFFD.mp4", error: refused },
    ]);
    const order: string[] = [];
    invokeMock.mockImplementation(async (_cmd, args) => {
      order.push(`probe ${args.path}`);
      return probe((args.path as string).slice(3)) as never;
    });
    messageMock.mockImplementation((text) => void order.push(`message ${text}`));
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    render(<Library />);
    await userEvent.click(screen.getByRole("button", { name: "+ Importieren" }));
    await vi.waitFor(() => expect(order).toHaveLength(4));
    expect(order).toEqual([
      "probe /m/a.mp4",
      `message Konnte Datei nicht lesen: /m/\uFFFD\uFFFD/b.mp4\n${refused}`,
      "probe /m/c.mp4",
      `message Konnte Datei nicht lesen: /m/d\uFFFD.mp4\n${refused}`,
    ]);
    expect(names()).toEqual(["a.mp4", "c.mp4"]);
    expect(console.error).toHaveBeenCalledTimes(2);
  });

  it("builds the asset from the answer and the picked path", async () => {
    openMock.mockResolvedValue("/picked/Urlaub.mov"); // one path as text
    invokeMock.mockResolvedValue(probe("Urlaub.mov", { durationSeconds: 2.5, width: null, height: null, hasVideo: false }));
    const onAssetAdded = vi.fn();
    render(<MediaLibrary assets={[]} tracks={[]} onAssetAdded={onAssetAdded} onAddClip={vi.fn()} />);
    await userEvent.click(screen.getByRole("button", { name: "+ Importieren" }));
    await vi.waitFor(() => expect(onAssetAdded).toHaveBeenCalledTimes(1));
    const asset: MediaAsset = onAssetAdded.mock.calls[0][0];
    expect(Object.keys(asset)).toEqual(["id", "fileName", "originalPath", "durationSeconds", "width", "height", "hasVideo", "hasAudio"]);
    expect(asset).toEqual({
      id: asset.id, fileName: "Urlaub.mov", originalPath: "/picked/Urlaub.mov", durationSeconds: 2.5,
      width: null, height: null, hasVideo: false, hasAudio: true,
    });
    expect(asset.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });

  it.each([
    ["cancelled", () => openMock.mockResolvedValue(null)],
    ["an empty list", () => openMock.mockResolvedValue([])],
    ["a failed dialog", () => openMock.mockRejectedValue(new Error("no dialog"))],
  ])("adds and shows nothing for %s", async (_name, arrange) => {
    arrange();
    const onAssetAdded = vi.fn();
    render(<MediaLibrary assets={[]} tracks={[]} onAssetAdded={onAssetAdded} onAddClip={vi.fn()} />);
    await userEvent.click(screen.getByRole("button", { name: "+ Importieren" }));
    await act(async () => undefined);
    expect(invokeMock).not.toHaveBeenCalled();
    expect(messageMock).not.toHaveBeenCalled();
    expect(onAssetAdded).not.toHaveBeenCalled();
    expect(screen.getByText("Noch keine Clips importiert.")).toHaveProperty("className", "hint");
  });
});

function asset(id: string, fields: Partial<MediaAsset>): MediaAsset {
  return { id, fileName: `${id}.mp4`, originalPath: `/m/${id}.mp4`, durationSeconds: 8, width: 640, height: 360, hasVideo: true, hasAudio: true, ...fields };
}

// Video 1, Audio 1 and a later Video 2, in the order of creation.
function threeTracks(): Track[] {
  let p = createProject("x");
  p = projectReducer(p, { type: "ADD_TRACK", kind: "video" });
  return p.tracks;
}

describe("listing", () => {
  it("offers one add button per track that can take the asset, in track order", async () => {
    const tracks = threeTracks();
    const assets = [
      asset("both", {}),
      asset("sound", { hasVideo: false }),
      asset("silent", { hasAudio: false }),
      asset("neither", { hasVideo: false, hasAudio: false }),
    ];
    const onAddClip = vi.fn();
    render(<MediaLibrary assets={assets} tracks={tracks} onAssetAdded={vi.fn()} onAddClip={onAddClip} />);
    const items = document.querySelectorAll(".media-item");
    const buttons = [...items].map((item) =>
      within(item as HTMLElement).queryAllByRole("button").map((b) => [b.textContent, b.className]),
    );
    expect(buttons).toEqual([
      [["+ Video 1", "small"], ["+ Audio 1", "small"], ["+ Video 2", "small"]],
      [["+ Audio 1", "small"]],
      [["+ Video 1", "small"], ["+ Video 2", "small"]],
      [],
    ]);
    await userEvent.click(within(items[1] as HTMLElement).getByRole("button", { name: "+ Audio 1" }));
    expect(onAddClip).toHaveBeenCalledWith(tracks[1].id, "sound", 8);
  });

  it.each([
    [12.345, 1920, 1080, "12.3s · 1920x1080"],
    [2.25, 640, 360, "2.3s · 640x360"],
    [0.05, 640, 360, "0.1s · 640x360"],
    [0, 640, 360, "0.0s · 640x360"],
    [59.95, null, null, "60.0s"],
    [5, 0, 0, "5.0s"],
    [null, 320, 240, "?s · 320x240"],
  ])("shows %s s at %s×%s as %j", (durationSeconds, width, height, line) => {
    const a = asset("a", { durationSeconds: durationSeconds as number, width, height });
    render(<MediaLibrary assets={[a]} tracks={[]} onAssetAdded={vi.fn()} onAddClip={vi.fn()} />);
    expect(document.querySelector(".media-item-name")?.textContent).toBe("a.mp4");
    expect(document.querySelector(".media-item-meta")?.textContent).toBe(line);
  });

  it("places a clip of the whole file after the track's last-ending clip", async () => {
    let p = createProject("x");
    const audio = p.tracks[1].id;
    p = projectReducer(p, { type: "ADD_CLIP_TO_TRACK", trackId: audio, assetId: "z", durationSeconds: 5 });
    p = projectReducer(p, { type: "ADD_CLIP_TO_TRACK", trackId: audio, assetId: "z", durationSeconds: 3 });
    p = projectReducer(p, { type: "MOVE_CLIP", trackId: audio, clipId: p.tracks[1].clips[1].id, trackStart: 0 });
    const onAddClip = vi.fn((trackId: string, assetId: string, durationSeconds: number) => {
      p = projectReducer(p, { type: "ADD_CLIP_TO_TRACK", trackId, assetId, durationSeconds });
    });
    render(<MediaLibrary assets={[asset("a", {})]} tracks={p.tracks} onAssetAdded={vi.fn()} onAddClip={onAddClip} />);
    await userEvent.click(screen.getByRole("button", { name: "+ Audio 1" }));
    expect(p.tracks[1].clips[2]).toMatchObject({ assetId: "a", trackStart: 5, trackEnd: 13, sourceIn: 0, sourceOut: 8 });
  });

  it("lists a file imported twice as two entries", () => {
    render(<MediaLibrary assets={[asset("x", {}), { ...asset("x", {}), id: "y" }]} tracks={[]} onAssetAdded={vi.fn()} onAddClip={vi.fn()} />);
    expect(screen.getAllByText("x.mp4")).toHaveLength(2);
    expect(screen.getAllByText("8.0s · 640x360")).toHaveLength(2);
  });
});
