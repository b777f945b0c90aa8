// Small documents for the components' tests.
import { DEFAULT_COLOR_CORRECTION } from "../store";
import type { Clip, MediaAsset, Track, VideoProject } from "../types";

let counter = 0;
const nextId = (prefix: string) => `${prefix}-${++counter}`;

export function makeClip(fields: Partial<Clip> & Pick<Clip, "trackStart" | "trackEnd">): Clip {
  const length = fields.trackEnd - fields.trackStart;
  return {
    id: nextId("clip"),
    assetId: "asset-1",
    sourceIn: 0,
    sourceOut: length,
    volume: 1,
    colorCorrection: { ...DEFAULT_COLOR_CORRECTION },
    transitionIn: null,
    textOverlays: [],
    ...fields,
  };
}

export function makeTrack(type: string, index: number, clips: Clip[], fields: Partial<Track> = {}): Track {
  const name = `${type === "video" ? "Video" : "Audio"} ${index + 1}`;
  return { id: nextId("track"), type, index, name, muted: false, locked: false, clips, ...fields };
}

export function makeAsset(fields: Partial<MediaAsset> = {}): MediaAsset {
  return {
    id: "asset-1",
    fileName: "clip.mp4",
    originalPath: "/media/clip.mp4",
    durationSeconds: 10,
    width: 320,
    height: 240,
    hasVideo: true,
    hasAudio: true,
    ...fields,
  };
}

export function makeProject(tracks: Track[], mediaAssets: MediaAsset[] = [makeAsset()]): VideoProject {
  return {
    schemaVersion: "1.0",
    id: "project-1",
    name: "Test",
    fps: 30,
    resolution: { width: 1920, height: 1080 },
    createdAt: "2026-01-01T00:00:00.000Z",
    updatedAt: "2026-01-01T00:00:00.000Z",
    mediaAssets,
    tracks,
    exportSettings: { codec: "h264", qualityPreset: "high", fileName: "export.mp4" },
  };
}
