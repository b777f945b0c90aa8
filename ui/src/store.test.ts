import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  createProject,
  DEFAULT_COLOR_CORRECTION,
  newId,
  projectReducer,
  type ProjectAction,
  updateTrackClips,
  useProject,
} from "./store";
import type { Clip, MediaAsset, TextOverlay, VideoProject } from "./types";

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const T0 = "2026-01-02T03:04:05.006Z";
const T1 = "2026-01-02T03:04:06.789Z";

function asset(id: string, durationSeconds: number): MediaAsset {
  return { id, fileName: `${id}.mp4`, originalPath: `/m/${id}.mp4`, durationSeconds, width: 1920, height: 1080, hasVideo: true, hasAudio: true };
}

function overlay(id: string): TextOverlay {
  return { id, text: id, x: 0.5, y: 0.85, fontFamily: "Inter", fontSize: 48, color: "#ffffff", startOffset: 0, endOffset: 1, fadeInSeconds: 0.3, fadeOutSeconds: 0.3 };
}

function clip(id: string, trackStart: number, trackEnd: number, overlays: TextOverlay[] = []): Clip {
  return {
    id, assetId: "a1", trackStart, trackEnd, sourceIn: 0, sourceOut: trackEnd - trackStart, volume: 1,
    colorCorrection: { ...DEFAULT_COLOR_CORRECTION }, transitionIn: null, textOverlays: overlays,
  };
}

// Video 1 holds c1 (0–12, two overlays) and c2 (2–4, listed after c1 although
// it ends earlier); Audio 1 holds c3 (0–5).
function fixture(): VideoProject {
  const p = createProject("Fixture");
  return {
    ...p,
    createdAt: T0,
    updatedAt: T0,
    mediaAssets: [asset("a1", 10)],
    tracks: [
      { ...p.tracks[0], id: "v1", clips: [clip("c1", 0, 12, [overlay("o1"), overlay("o2")]), clip("c2", 2, 4)] },
      { ...p.tracks[1], id: "a1t", clips: [clip("c3", 0, 5)] },
    ],
  };
}

// Checks identity across the whole tree: every record on a changed path is a
// new object, every other record is the very same object as before. A path
// ending in "!" is new and not looked into (its case checks its content);
// plain values are left to each case's own checks.
function expectOnlyPathsChanged(before: unknown, after: unknown, changed: string[], path = "") {
  const onPath = changed.some((c) => path === "" || c === path || c === path + "!" || c.startsWith(path + "."));
  if (!onPath) {
    expect(after, `${path} kept`).toBe(before);
    return;
  }
  expect(after, `${path || "document"} is new`).not.toBe(before);
  if (changed.includes(path + "!")) return;
  const b = before as Record<string, unknown>;
  const a = after as Record<string, unknown>;
  for (const key of Object.keys(b)) {
    if (typeof b[key] === "object" && b[key] !== null) {
      expectOnlyPathsChanged(b[key], a[key], changed, path === "" ? key : `${path}.${key}`);
    }
  }
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(new Date(T1));
});
afterEach(() => {
  vi.useRealTimers();
});

describe("createProject", () => {
  it("makes the new document with its defaults", () => {
    const p = createProject("Neues Projekt");
    expect(Object.keys(p)).toEqual([
      "schemaVersion", "id", "name", "fps", "resolution", "createdAt", "updatedAt", "mediaAssets", "tracks", "exportSettings",
    ]);
    expect(p).toMatchObject({
      schemaVersion: "1.0", name: "Neues Projekt", fps: 30, resolution: { width: 1920, height: 1080 },
      createdAt: T1, updatedAt: T1, mediaAssets: [],
      exportSettings: { codec: "h264", qualityPreset: "high", fileName: "export.mp4" },
    });
    expect(p.tracks.map((t) => [t.type, t.index, t.name, t.muted, t.locked, t.clips.length])).toEqual([
      ["video", 0, "Video 1", false, false, 0],
      ["audio", 0, "Audio 1", false, false, 0],
    ]);
    const ids = [p.id, ...p.tracks.map((t) => t.id)];
    for (const id of ids) expect(id).toMatch(UUID_V4);
    expect(new Set(ids).size).toBe(3);
    expect(p.createdAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  });

  it("places a first clip at 0 with neutral settings of its own", () => {
    const p = createProject("x");
    const next = projectReducer(p, { type: "ADD_CLIP_TO_TRACK", trackId: p.tracks[0].id, assetId: "a", durationSeconds: 10 });
    const c = next.tracks[0].clips[0];
    expect(c).toEqual({
      id: c.id, assetId: "a", trackStart: 0, trackEnd: 10, sourceIn: 0, sourceOut: 10, volume: 1,
      colorCorrection: { brightness: 0, contrast: 0, saturation: 0, exposure: 0, whiteBalanceKelvinShift: 0, lutFileName: null },
      transitionIn: null, textOverlays: [],
    });
    expect(c.id).toMatch(UUID_V4);
    expect(c.colorCorrection).not.toBe(DEFAULT_COLOR_CORRECTION);
    // The key order of the export's JSON text.
    expect(Object.keys(c)).toEqual([
      "id", "assetId", "trackStart", "trackEnd", "sourceIn", "sourceOut", "volume", "colorCorrection", "transitionIn", "textOverlays",
    ]);
    expect(Object.keys(c.colorCorrection)).toEqual([
      "brightness", "contrast", "saturation", "exposure", "whiteBalanceKelvinShift", "lutFileName",
    ]);
    expect(Object.keys(next.tracks[0])).toEqual(["id", "type", "index", "name", "muted", "locked", "clips"]);
    expect(Object.keys(next.exportSettings)).toEqual(["codec", "qualityPreset", "fileName"]);
  });
});

interface Case {
  name: string;
  action: ProjectAction;
  changed: string[]; // paths of new records; "" is the document itself
  expect?: (after: VideoProject, before: VideoProject) => void;
}

const v1 = { trackId: "v1" };
const cases: Case[] = [
  {
    name: "ADD_ASSET appends the record unchanged",
    action: { type: "ADD_ASSET", asset: asset("a2", 3) },
    changed: ["mediaAssets"],
    expect: (p) => expect(p.mediaAssets[1]).toEqual(asset("a2", 3)),
  },
  {
    name: "ADD_CLIP_TO_TRACK starts after the clip that ends last and appends",
    action: { type: "ADD_CLIP_TO_TRACK", ...v1, assetId: "a1", durationSeconds: 8 },
    changed: ["tracks.0.clips"],
    expect: (p) => {
      const clips = p.tracks[0].clips;
      expect(clips).toHaveLength(3);
      expect(clips[2]).toMatchObject({ assetId: "a1", trackStart: 12, trackEnd: 20, sourceIn: 0, sourceOut: 8 });
    },
  },
  {
    name: "ADD_CLIP_TO_TRACK of a 0-second asset gives a clip of length 0",
    action: { type: "ADD_CLIP_TO_TRACK", ...v1, assetId: "a1", durationSeconds: 0 },
    changed: ["tracks.0.clips"],
    expect: (p) => expect(p.tracks[0].clips[2]).toMatchObject({ trackStart: 12, trackEnd: 12, sourceOut: 0 }),
  },
  {
    name: "ADD_CLIP_TO_TRACK to an unknown track adds nothing",
    action: { type: "ADD_CLIP_TO_TRACK", trackId: "nope", assetId: "a1", durationSeconds: 8 },
    changed: ["tracks"],
  },
  {
    name: "MOVE_CLIP below 0 stops at 0 and keeps the length",
    action: { type: "MOVE_CLIP", ...v1, clipId: "c1", trackStart: -3 },
    changed: ["tracks.0.clips.0"],
    expect: (p) => expect(p.tracks[0].clips[0]).toMatchObject({ trackStart: 0, trackEnd: 12, sourceIn: 0, sourceOut: 12 }),
  },
  {
    name: "MOVE_CLIP keeps length, source and place in the list",
    action: { type: "MOVE_CLIP", ...v1, clipId: "c2", trackStart: 7.5 },
    changed: ["tracks.0.clips.1"],
    expect: (p) => {
      expect(p.tracks[0].clips.map((c) => c.id)).toEqual(["c1", "c2"]);
      expect(p.tracks[0].clips[1]).toMatchObject({ trackStart: 7.5, trackEnd: 9.5, sourceIn: 0, sourceOut: 2 });
    },
  },
  {
    name: "MOVE_CLIP of an unknown clip changes nothing below the track list",
    action: { type: "MOVE_CLIP", ...v1, clipId: "nope", trackStart: 3 },
    changed: ["tracks"],
  },
  {
    name: "TRIM_CLIP stores the four values unclamped",
    action: { type: "TRIM_CLIP", ...v1, clipId: "c2", sourceIn: -1, sourceOut: 0.5, trackStart: -2, trackEnd: 99 },
    changed: ["tracks.0.clips.1"],
    expect: (p) => expect(p.tracks[0].clips[1]).toMatchObject({ sourceIn: -1, sourceOut: 0.5, trackStart: -2, trackEnd: 99 }),
  },
  {
    name: "REMOVE_CLIP keeps the other clips as they were",
    action: { type: "REMOVE_CLIP", ...v1, clipId: "c1" },
    changed: ["tracks.0.clips!"],
    expect: (p, b) => {
      expect(p.tracks[0].clips).toHaveLength(1);
      expect(p.tracks[0].clips[0]).toBe(b.tracks[0].clips[1]);
    },
  },
  {
    name: "REMOVE_CLIP of the only clip leaves an empty list",
    action: { type: "REMOVE_CLIP", trackId: "a1t", clipId: "c3" },
    changed: ["tracks.1.clips!"],
    expect: (p) => expect(p.tracks[1].clips).toEqual([]),
  },
  {
    name: "SET_CLIP_VOLUME",
    action: { type: "SET_CLIP_VOLUME", ...v1, clipId: "c2", volume: 1.5 },
    changed: ["tracks.0.clips.1"],
    expect: (p) => expect(p.tracks[0].clips[1].volume).toBe(1.5),
  },
  {
    name: "SET_CLIP_COLOR merges one key and keeps the key order",
    action: { type: "SET_CLIP_COLOR", ...v1, clipId: "c1", patch: { brightness: 0.5 } },
    changed: ["tracks.0.clips.0.colorCorrection"],
    expect: (p) => {
      const cc = p.tracks[0].clips[0].colorCorrection;
      expect(cc).toEqual({ ...DEFAULT_COLOR_CORRECTION, brightness: 0.5 });
      expect(Object.keys(cc)).toEqual(Object.keys(DEFAULT_COLOR_CORRECTION));
    },
  },
  {
    name: "SET_CLIP_COLOR stores a number that is not finite",
    action: { type: "SET_CLIP_COLOR", ...v1, clipId: "c1", patch: { contrast: Number.NaN } },
    changed: ["tracks.0.clips.0.colorCorrection"],
    expect: (p) => expect(p.tracks[0].clips[0].colorCorrection.contrast).toBeNaN(),
  },
  {
    name: "SET_CLIP_TRANSITION sets the record",
    action: { type: "SET_CLIP_TRANSITION", ...v1, clipId: "c2", transitionIn: { type: "crossfade", durationSeconds: 0.5 } },
    changed: ["tracks.0.clips.1"],
    expect: (p) => expect(p.tracks[0].clips[1].transitionIn).toEqual({ type: "crossfade", durationSeconds: 0.5 }),
  },
  {
    name: "ADD_TEXT_OVERLAY appends",
    action: { type: "ADD_TEXT_OVERLAY", ...v1, clipId: "c1", overlay: overlay("o3") },
    changed: ["tracks.0.clips.0.textOverlays"],
    expect: (p) => expect(p.tracks[0].clips[0].textOverlays.map((o) => o.id)).toEqual(["o1", "o2", "o3"]),
  },
  {
    name: "UPDATE_TEXT_OVERLAY merges into that overlay only",
    action: { type: "UPDATE_TEXT_OVERLAY", ...v1, clipId: "c1", overlayId: "o2", patch: { text: "Hallo" } },
    changed: ["tracks.0.clips.0.textOverlays.1"],
    expect: (p) => {
      const o = p.tracks[0].clips[0].textOverlays[1];
      expect(o).toEqual({ ...overlay("o2"), text: "Hallo" });
      expect(Object.keys(o)).toEqual(Object.keys(overlay("o2")));
    },
  },
  {
    name: "UPDATE_TEXT_OVERLAY of an unknown overlay changes nothing below the track list",
    action: { type: "UPDATE_TEXT_OVERLAY", ...v1, clipId: "c1", overlayId: "nope", patch: { text: "x" } },
    changed: ["tracks"],
  },
  {
    name: "REMOVE_TEXT_OVERLAY keeps the others in order",
    action: { type: "REMOVE_TEXT_OVERLAY", ...v1, clipId: "c1", overlayId: "o1" },
    changed: ["tracks.0.clips.0.textOverlays!"],
    expect: (p, b) => {
      expect(p.tracks[0].clips[0].textOverlays).toHaveLength(1);
      expect(p.tracks[0].clips[0].textOverlays[0]).toBe(b.tracks[0].clips[0].textOverlays[1]);
    },
  },
  {
    name: "ADD_TRACK appends after every track, numbered within its kind",
    action: { type: "ADD_TRACK", kind: "video" },
    changed: ["tracks"],
    expect: (p) => {
      expect(p.tracks[2]).toEqual({ id: p.tracks[2].id, type: "video", index: 1, name: "Video 2", muted: false, locked: false, clips: [] });
      expect(p.tracks[2].id).toMatch(UUID_V4);
    },
  },
  {
    name: "TOGGLE_TRACK_MUTE",
    action: { type: "TOGGLE_TRACK_MUTE", trackId: "a1t" },
    changed: ["tracks.1"],
    expect: (p) => expect(p.tracks[1].muted).toBe(true),
  },
  {
    name: "RENAME_PROJECT to the empty text",
    action: { type: "RENAME_PROJECT", name: "" },
    changed: [""],
    expect: (p) => expect(p.name).toBe(""),
  },
  {
    name: "SET_EXPORT_SETTINGS merges one key",
    action: { type: "SET_EXPORT_SETTINGS", patch: { codec: "h265" } },
    changed: ["exportSettings"],
    expect: (p) => expect(p.exportSettings).toEqual({ codec: "h265", qualityPreset: "high", fileName: "export.mp4" }),
  },
];

describe("projectReducer", () => {
  it.each(cases)("$name", ({ action, changed, expect: check }) => {
    const before = fixture();
    const snapshot = structuredClone(before);
    const after = projectReducer(before, action);
    expect(after.updatedAt).toBe(T1);
    expect(after.createdAt).toBe(T0);
    expectOnlyPathsChanged(before, after, changed);
    check?.(after, before);
    expect(before).toEqual(snapshot); // nothing altered in place
  });

  it("returns the very same object for an unknown action", () => {
    const before = fixture();
    const after = projectReducer(before, { type: "NO_SUCH_ACTION" } as unknown as ProjectAction);
    expect(after).toBe(before);
    expect(after.updatedAt).toBe(T0);
  });

  it("LOAD_PROJECT makes the given document current, untouched", () => {
    const other = { ...fixture(), updatedAt: "2020-01-01T00:00:00.000Z" };
    const after = projectReducer(fixture(), { type: "LOAD_PROJECT", project: other });
    expect(after).toBe(other);
    expect(after.updatedAt).toBe("2020-01-01T00:00:00.000Z");
  });

  it("numbers new tracks per kind in order of creation", () => {
    let p = createProject("x");
    p = projectReducer(p, { type: "ADD_TRACK", kind: "video" });
    p = projectReducer(p, { type: "ADD_TRACK", kind: "audio" });
    p = projectReducer(p, { type: "ADD_TRACK", kind: "video" });
    expect(p.tracks.map((t) => `${t.name}/${t.type}/${t.index}`)).toEqual([
      "Video 1/video/0", "Audio 1/audio/0", "Video 2/video/1", "Audio 2/audio/1", "Video 3/video/2",
    ]);
  });

  it("places after a track whose clips all end before 0 at 0", () => {
    const p = fixture();
    const moved = { ...p, tracks: [{ ...p.tracks[0], clips: [clip("c9", -5, -1)] }, p.tracks[1]] };
    const next = projectReducer(moved, { type: "ADD_CLIP_TO_TRACK", ...v1, assetId: "a1", durationSeconds: 2 });
    expect(next.tracks[0].clips[1]).toMatchObject({ trackStart: 0, trackEnd: 2 });
  });

  it("refreshes updatedAt on every toggle", () => {
    let p = fixture();
    vi.setSystemTime(new Date("2026-01-02T03:04:07.000Z"));
    p = projectReducer(p, { type: "TOGGLE_TRACK_MUTE", trackId: "v1" });
    expect(p.updatedAt).toBe("2026-01-02T03:04:07.000Z");
    vi.setSystemTime(new Date("2026-01-02T03:04:08.000Z"));
    p = projectReducer(p, { type: "TOGGLE_TRACK_MUTE", trackId: "v1" });
    expect(p.tracks[0].muted).toBe(false);
    expect(p.updatedAt).toBe("2026-01-02T03:04:08.000Z");
  });

  it("updateTrackClips with an unknown track changes only updatedAt", () => {
    const before = fixture();
    const change = vi.fn((clips: Clip[]) => clips);
    const after = updateTrackClips(before, "nope", change);
    expect(change).not.toHaveBeenCalled();
    expect({ ...after, updatedAt: T0 }).toEqual(before);
    after.tracks.forEach((t, i) => expect(t).toBe(before.tracks[i]));
  });
});

describe("useProject", () => {
  it("makes the document once and keeps its callbacks", () => {
    const { result, rerender } = renderHook(({ name }) => useProject(name), { initialProps: { name: "Erstes" } });
    const first = result.current;
    rerender({ name: "Anderes" });
    expect(result.current.project).toBe(first.project);
    expect(result.current.project.name).toBe("Erstes");

    act(() => first.addAsset(asset("a1", 8)));
    act(() => first.addClipToTrack(first.project.tracks[1].id, "a1", 8));
    act(() => first.dispatch({ type: "RENAME_PROJECT", name: "Neu" }));
    const now = result.current;
    expect(now.project.mediaAssets).toEqual([asset("a1", 8)]);
    expect(now.project.tracks[1].clips[0]).toMatchObject({ assetId: "a1", trackStart: 0, trackEnd: 8 });
    expect(now.project.name).toBe("Neu");
    expect(now.dispatch).toBe(first.dispatch);
    expect(now.addAsset).toBe(first.addAsset);
    expect(now.addClipToTrack).toBe(first.addClipToTrack);
  });
});

describe("newId", () => {
  it("makes version-4 UUIDs from random bytes where randomUUID is missing", () => {
    const real = globalThis.crypto;
    vi.stubGlobal("crypto", { getRandomValues: (a: Uint8Array) => real.getRandomValues(a) });
    try {
      const ids = Array.from({ length: 50 }, () => newId());
      for (const id of ids) expect(id).toMatch(UUID_V4);
      expect(new Set(ids).size).toBe(50);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});
