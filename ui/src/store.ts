// The project document and the one reducer through which it changes. Every
// action returns a new document; only the records on the path to the change
// are new objects, every other record keeps its identity.

import { useCallback, useReducer } from "react";
import type {
  Clip,
  ClipTimes,
  ColorCorrection,
  ExportSettings,
  MediaAsset,
  TextOverlay,
  Track,
  Transition,
  VideoProject,
} from "./types";

export const DEFAULT_COLOR_CORRECTION: Readonly<ColorCorrection> = Object.freeze({
  brightness: 0,
  contrast: 0,
  saturation: 0,
  exposure: 0,
  whiteBalanceKelvinShift: 0,
  lutFileName: null,
});

export type ProjectAction =
  | { type: "ADD_ASSET"; asset: MediaAsset }
  | { type: "ADD_CLIP_TO_TRACK"; trackId: string; assetId: string; durationSeconds: number }
  | { type: "MOVE_CLIP"; trackId: string; clipId: string; trackStart: number }
  | ({ type: "TRIM_CLIP"; trackId: string; clipId: string } & ClipTimes)
  | { type: "REMOVE_CLIP"; trackId: string; clipId: string }
  | { type: "SET_CLIP_VOLUME"; trackId: string; clipId: string; volume: number }
  | { type: "SET_CLIP_COLOR"; trackId: string; clipId: string; patch: Partial<ColorCorrection> }
  | { type: "SET_CLIP_TRANSITION"; trackId: string; clipId: string; transitionIn: Transition | null }
  | { type: "ADD_TEXT_OVERLAY"; trackId: string; clipId: string; overlay: TextOverlay }
  | { type: "UPDATE_TEXT_OVERLAY"; trackId: string; clipId: string; overlayId: string; patch: Partial<TextOverlay> }
  | { type: "REMOVE_TEXT_OVERLAY"; trackId: string; clipId: string; overlayId: string }
  | { type: "ADD_TRACK"; kind: string }
  | { type: "TOGGLE_TRACK_MUTE"; trackId: string }
  | { type: "RENAME_PROJECT"; name: string }
  | { type: "SET_EXPORT_SETTINGS"; patch: Partial<ExportSettings> }
  | { type: "LOAD_PROJECT"; project: VideoProject };

// A random version-4 UUID. randomUUID exists only in secure contexts; the
// same form is built from random bytes where it is missing.
export function newId(): string {
  if (typeof crypto.randomUUID === "function") return crypto.randomUUID();
  const b = crypto.getRandomValues(new Uint8Array(16));
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const hex = [...b].map((x) => x.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

function now(): string {
  return new Date().toISOString();
}

function newTrack(type: string, index: number, name: string): Track {
  return { id: newId(), type, index, name, muted: false, locked: false, clips: [] };
}

export function createProject(name: string): VideoProject {
  const time = now();
  return {
    schemaVersion: "1.0",
    id: newId(),
    name,
    fps: 30,
    resolution: { width: 1920, height: 1080 },
    createdAt: time,
    updatedAt: time,
    mediaAssets: [],
    tracks: [newTrack("video", 0, "Video 1"), newTrack("audio", 0, "Audio 1")],
    exportSettings: { codec: "h264", qualityPreset: "high", fileName: "export.mp4" },
  };
}

export function touchProject(project: VideoProject): VideoProject {
  return { ...project, updatedAt: now() };
}

export function updateTrackClips(
  project: VideoProject,
  trackId: string,
  change: (clips: Clip[]) => Clip[],
): VideoProject {
  const tracks = project.tracks.map((track) => {
    if (track.id !== trackId) return track;
    const clips = change(track.clips);
    return clips === track.clips ? track : { ...track, clips };
  });
  return touchProject({ ...project, tracks });
}

// The list with every entry that matches replaced; the very same list when
// nothing matched or nothing changed, so untouched parents keep their identity.
function replaceWhere<T>(list: T[], matches: (item: T) => boolean, change: (item: T) => T): T[] {
  let changed = false;
  const next = list.map((item) => {
    if (!matches(item)) return item;
    const replaced = change(item);
    if (replaced !== item) changed = true;
    return replaced;
  });
  return changed ? next : list;
}

function removeWhere<T>(list: T[], matches: (item: T) => boolean): T[] {
  const next = list.filter((item) => !matches(item));
  return next.length === list.length ? list : next;
}

function updateClip(project: VideoProject, trackId: string, clipId: string, change: (clip: Clip) => Clip) {
  return updateTrackClips(project, trackId, (clips) => replaceWhere(clips, (c) => c.id === clipId, change));
}

function updateOverlays(
  project: VideoProject,
  trackId: string,
  clipId: string,
  change: (overlays: TextOverlay[]) => TextOverlay[],
) {
  return updateClip(project, trackId, clipId, (clip) => {
    const textOverlays = change(clip.textOverlays);
    return textOverlays === clip.textOverlays ? clip : { ...clip, textOverlays };
  });
}

function newClip(assetId: string, start: number, durationSeconds: number): Clip {
  return {
    id: newId(),
    assetId,
    trackStart: start,
    trackEnd: start + durationSeconds,
    sourceIn: 0,
    sourceOut: durationSeconds,
    volume: 1,
    colorCorrection: { ...DEFAULT_COLOR_CORRECTION },
    transitionIn: null,
    textOverlays: [],
  };
}

// Where a new clip goes: after the clip that ends last, whatever its place in
// the list; at 0 on an empty track or when every clip ends before 0.
function endOfTrack(clips: Clip[]): number {
  return clips.reduce((end, clip) => (clip.trackEnd > end ? clip.trackEnd : end), 0);
}

export function projectReducer(project: VideoProject, action: ProjectAction): VideoProject {
  switch (action.type) {
    case "ADD_ASSET":
      return touchProject({ ...project, mediaAssets: [...project.mediaAssets, action.asset] });
    case "ADD_CLIP_TO_TRACK":
      return updateTrackClips(project, action.trackId, (clips) => [
        ...clips,
        newClip(action.assetId, endOfTrack(clips), action.durationSeconds),
      ]);
    case "MOVE_CLIP":
      return updateClip(project, action.trackId, action.clipId, (clip) => {
        const trackStart = Math.max(0, action.trackStart);
        return { ...clip, trackStart, trackEnd: trackStart + (clip.trackEnd - clip.trackStart) };
      });
    case "TRIM_CLIP":
      return updateClip(project, action.trackId, action.clipId, (clip) => ({
        ...clip,
        sourceIn: action.sourceIn,
        sourceOut: action.sourceOut,
        trackStart: action.trackStart,
        trackEnd: action.trackEnd,
      }));
    case "REMOVE_CLIP":
      return updateTrackClips(project, action.trackId, (clips) => removeWhere(clips, (c) => c.id === action.clipId));
    case "SET_CLIP_VOLUME":
      return updateClip(project, action.trackId, action.clipId, (clip) => ({ ...clip, volume: action.volume }));
    case "SET_CLIP_COLOR":
      return updateClip(project, action.trackId, action.clipId, (clip) => ({
        ...clip,
        colorCorrection: { ...clip.colorCorrection, ...action.patch },
      }));
    case "SET_CLIP_TRANSITION":
      return updateClip(project, action.trackId, action.clipId, (clip) => ({
        ...clip,
        transitionIn: action.transitionIn,
      }));
    case "ADD_TEXT_OVERLAY":
      return updateOverlays(project, action.trackId, action.clipId, (overlays) => [...overlays, action.overlay]);
    case "UPDATE_TEXT_OVERLAY":
      return updateOverlays(project, action.trackId, action.clipId, (overlays) =>
        replaceWhere(
          overlays,
          (o) => o.id === action.overlayId,
          (o) => ({ ...o, ...action.patch }),
        ),
      );
    case "REMOVE_TEXT_OVERLAY":
      return updateOverlays(project, action.trackId, action.clipId, (overlays) =>
        removeWhere(overlays, (o) => o.id === action.overlayId),
      );
    case "ADD_TRACK": {
      const n = project.tracks.filter((t) => t.type === action.kind).length;
      const name = `${action.kind === "video" ? "Video" : "Audio"} ${n + 1}`;
      return touchProject({ ...project, tracks: [...project.tracks, newTrack(action.kind, n, name)] });
    }
    case "TOGGLE_TRACK_MUTE":
      return touchProject({
        ...project,
        tracks: project.tracks.map((t) => (t.id === action.trackId ? { ...t, muted: !t.muted } : t)),
      });
    case "RENAME_PROJECT":
      return touchProject({ ...project, name: action.name });
    case "SET_EXPORT_SETTINGS":
      return touchProject({ ...project, exportSettings: { ...project.exportSettings, ...action.patch } });
    case "LOAD_PROJECT":
      return action.project;
    default:
      return project;
  }
}

export interface ProjectStore {
  project: VideoProject;
  dispatch: (action: ProjectAction) => void;
  addAsset: (asset: MediaAsset) => void;
  addClipToTrack: (trackId: string, assetId: string, durationSeconds: number) => void;
}

export function useProject(initialName: string): ProjectStore {
  const [project, dispatch] = useReducer(projectReducer, initialName, createProject);
  const addAsset = useCallback((asset: MediaAsset) => dispatch({ type: "ADD_ASSET", asset }), []);
  const addClipToTrack = useCallback(
    (trackId: string, assetId: string, durationSeconds: number) =>
      dispatch({ type: "ADD_CLIP_TO_TRACK", trackId, assetId, durationSeconds }),
    [],
  );
  return { project, dispatch, addAsset, addClipToTrack };
}
