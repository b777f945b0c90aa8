import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { ClipInspectorProps } from "./components/ClipInspector";
import type { MediaLibraryProps } from "./components/MediaLibrary";
import type { PreviewPlayerProps } from "./components/PreviewPlayer";
import type { TimelineProps } from "./components/Timeline";
import { EditorApp, newTextOverlay } from "./EditorApp";
import { listen } from "./host";
import type { Clip } from "./types";

// The panels are stand-ins that hand out the props they were given, so these
// tests see exactly what EditorApp passes and what its callbacks do.
const seen = vi.hoisted(() => ({}) as {
  library: MediaLibraryProps;
  preview: PreviewPlayerProps;
  timeline: TimelineProps;
  inspector: ClipInspectorProps;
});
vi.mock("./components/MediaLibrary", () => ({
  MediaLibrary(p: MediaLibraryProps) {
    seen.library = p;
    return <aside className="panel media-library" />;
  },
}));
vi.mock("./components/PreviewPlayer", () => ({
  PreviewPlayer(p: PreviewPlayerProps) {
    seen.preview = p;
    return <section className="panel preview-player" />;
  },
}));
vi.mock("./components/Timeline", () => ({
  Timeline(p: TimelineProps) {
    seen.timeline = p;
    return <section className="panel timeline" />;
  },
}));
vi.mock("./components/ClipInspector", () => ({
  ClipInspector(p: ClipInspectorProps) {
    seen.inspector = p;
    return <aside className="panel properties-panel" />;
  },
}));
vi.mock("./host", () => ({
  invoke: vi.fn(),
  listen: vi.fn(async () => () => undefined),
  saveDialog: vi.fn(),
}));

afterEach(() => vi.clearAllMocks());

const project = () => seen.timeline.project;

// A document with one asset and a 6-second clip on Video 1.
function withClip() {
  render(<EditorApp />);
  act(() =>
    seen.library.onAssetAdded({
      id: "a", fileName: "a.mp4", originalPath: "/a.mp4", durationSeconds: 6, width: 1, height: 1, hasVideo: true, hasAudio: true,
    }),
  );
  const trackId = project().tracks[0].id;
  act(() => seen.library.onAddClip(trackId, "a", 6));
  return { trackId, clipId: project().tracks[0].clips[0].id };
}

describe("EditorApp", () => {
  it("starts with the new project, nothing selected and the playhead at 0", () => {
    const { container } = render(<EditorApp />);
    const root = container.firstElementChild!;
    expect(root.className).toBe("editor-app");
    expect([...root.children].map((e) => `${e.tagName}.${e.className}`)).toEqual(["HEADER.editor-topbar", "MAIN.editor-main"]);
    const main = root.children[1];
    expect([...main.children].map((e) => e.className)).toEqual(["panel media-library", "editor-center", "panel properties-panel"]);
    expect([...main.children[1].children].map((e) => e.className)).toEqual(["panel preview-player", "panel timeline"]);

    expect(screen.getByRole<HTMLInputElement>("textbox").value).toBe("Neues Projekt");
    expect(screen.getByRole<HTMLInputElement>("textbox").className).toBe("project-name");
    expect(screen.getByRole("button", { name: "Export" }).className).toBe("primary");
    expect(seen.inspector.clip).toBeNull();
    expect(seen.timeline.selectedClipId).toBeNull();
    expect(seen.timeline.playhead).toBe(0);
    expect(seen.preview.playhead).toBe(0);
    expect(seen.preview.project).toBe(project());
    expect(seen.library.assets).toBe(project().mediaAssets);
    expect(seen.library.tracks).toBe(project().tracks);
  });

  it("renames on every change of the field, to the empty name too", async () => {
    render(<EditorApp />);
    const field = screen.getByRole<HTMLInputElement>("textbox");
    await userEvent.clear(field);
    expect(project().name).toBe("");
    await userEvent.type(field, "Ab");
    expect(project().name).toBe("Ab");
    expect(field.value).toBe("Ab");
  });

  it("shares one playhead between timeline and preview", () => {
    render(<EditorApp />);
    act(() => seen.timeline.onSeek(5));
    expect(seen.preview.playhead).toBe(5);
    act(() => seen.preview.onPlayheadChange(7.25));
    expect(seen.timeline.playhead).toBe(7.25);
  });

  it("turns the timeline's callbacks into actions", () => {
    const { trackId, clipId } = withClip();
    act(() => seen.timeline.onMoveClip(trackId, clipId, 2));
    expect(project().tracks[0].clips[0]).toMatchObject({ trackStart: 2, trackEnd: 8 });
    act(() => seen.timeline.onTrimClip(trackId, clipId, { sourceIn: 1, sourceOut: 6, trackStart: 3, trackEnd: 8 }));
    expect(project().tracks[0].clips[0]).toMatchObject({ sourceIn: 1, sourceOut: 6, trackStart: 3, trackEnd: 8 });
    act(() => seen.timeline.onAddTrack("audio"));
    expect(project().tracks.map((t) => t.name)).toEqual(["Video 1", "Audio 1", "Audio 2"]);
    act(() => seen.timeline.onToggleMute(trackId));
    expect(project().tracks[0].muted).toBe(true);
  });

  it("does nothing for the inspector while nothing is selected", () => {
    withClip();
    const before = project();
    act(() => {
      seen.inspector.onSetVolume(2);
      seen.inspector.onSetColor({ brightness: 1 });
      seen.inspector.onSetTransition({ type: "crossfade", durationSeconds: 1 });
      seen.inspector.onAddTextOverlay();
      seen.inspector.onUpdateTextOverlay("x", { text: "y" });
      seen.inspector.onRemoveTextOverlay("x");
      seen.inspector.onRemoveClip();
    });
    expect(project()).toBe(before);
  });

  it("sends the inspector's changes for the selected clip and clears the selection on delete", () => {
    const { trackId, clipId } = withClip();
    act(() => seen.timeline.onSelectClip(trackId, clipId));
    expect(seen.timeline.selectedClipId).toBe(clipId);
    expect(seen.inspector.clip).toBe(project().tracks[0].clips[0]);

    act(() => seen.inspector.onSetVolume(0.5));
    act(() => seen.inspector.onSetColor({ saturation: -0.25 }));
    act(() => seen.inspector.onSetTransition({ type: "wipeleft", durationSeconds: 0.5 }));
    act(() => seen.inspector.onAddTextOverlay());
    const overlayId = seen.inspector.clip!.textOverlays[0].id;
    act(() => seen.inspector.onUpdateTextOverlay(overlayId, { text: "Hallo" }));
    let clip = seen.inspector.clip!;
    expect(clip.volume).toBe(0.5);
    expect(clip.colorCorrection.saturation).toBe(-0.25);
    expect(clip.transitionIn).toEqual({ type: "wipeleft", durationSeconds: 0.5 });
    expect(clip.textOverlays).toEqual([{ ...newTextOverlay(clip), id: overlayId, text: "Hallo" }]);
    act(() => seen.inspector.onRemoveTextOverlay(overlayId));
    clip = seen.inspector.clip!;
    expect(clip.textOverlays).toEqual([]);

    act(() => seen.inspector.onRemoveClip());
    expect(project().tracks[0].clips).toEqual([]);
    expect(seen.inspector.clip).toBeNull();
    expect(seen.timeline.selectedClipId).toBeNull();
  });

  it("opens the export dialog without clips, closes it and reopens it afresh", async () => {
    render(<EditorApp />);
    await userEvent.click(screen.getByRole("button", { name: "Export" }));
    expect(screen.getByRole("dialog")).toBeTruthy();
    await userEvent.selectOptions(screen.getAllByRole("combobox")[0], "h265");
    expect(project().exportSettings.codec).toBe("h265");
    await userEvent.click(screen.getByRole("button", { name: "Schließen" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Export" }));
    expect(screen.getByText("Kein Zielpfad gewählt")).toBeTruthy();
    expect((screen.getAllByRole("combobox")[0] as HTMLSelectElement).selectedOptions[0].text).toBe("H.265 (kleinere Datei)");
    await userEvent.click(document.querySelector(".modal-backdrop")!);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(vi.mocked(listen)).toHaveBeenCalledTimes(2);
  });
});

describe("newTextOverlay", () => {
  it.each([
    [0.4, 1],
    [6, 6],
    [7.5, 7.5],
  ])("on a %s-second clip ends at %s", (length, end) => {
    const clip = { trackStart: 10, trackEnd: 10 + length } as Clip;
    const o = newTextOverlay(clip);
    expect(Object.keys(o)).toEqual([
      "id", "text", "x", "y", "fontFamily", "fontSize", "color", "startOffset", "endOffset", "fadeInSeconds", "fadeOutSeconds",
    ]);
    expect(o).toEqual({
      id: o.id, text: "Text", x: 0.5, y: 0.85, fontFamily: "Inter", fontSize: 48, color: "#ffffff",
      startOffset: 0, endOffset: end, fadeInSeconds: 0.3, fadeOutSeconds: 0.3,
    });
  });
});
