// The project document as the page holds it. Keys stand in the order in which
// the page creates them, which is also the key order of the export's JSON.

export interface Resolution {
  width: number;
  height: number;
}

export interface MediaAsset {
  id: string;
  fileName: string;
  originalPath: string | null;
  durationSeconds: number;
  width: number | null;
  height: number | null;
  hasVideo: boolean;
  hasAudio: boolean;
}

export interface ColorCorrection {
  brightness: number;
  contrast: number;
  saturation: number;
  exposure: number;
  whiteBalanceKelvinShift: number;
  lutFileName: string | null;
}

export interface Transition {
  type: string;
  durationSeconds: number;
}

export interface TextOverlay {
  id: string;
  text: string;
  x: number;
  y: number;
  fontFamily: string;
  fontSize: number;
  color: string;
  startOffset: number;
  endOffset: number;
  fadeInSeconds: number;
  fadeOutSeconds: number;
}

export interface Clip {
  id: string;
  assetId: string;
  trackStart: number;
  trackEnd: number;
  sourceIn: number;
  sourceOut: number;
  volume: number;
  colorCorrection: ColorCorrection;
  transitionIn: Transition | null;
  textOverlays: TextOverlay[];
}

export type TrackKind = "video" | "audio";

export interface Track {
  id: string;
  type: string;
  index: number;
  name: string;
  muted: boolean;
  locked: boolean;
  clips: Clip[];
}

export interface ExportSettings {
  codec: string;
  qualityPreset: string;
  fileName: string;
}

export interface VideoProject {
  schemaVersion: string;
  id: string;
  name: string;
  fps: number;
  resolution: Resolution;
  createdAt: string;
  updatedAt: string;
  mediaAssets: MediaAsset[];
  tracks: Track[];
  exportSettings: ExportSettings;
}

// What the timeline's trims send: the four times that replace the clip's.
export interface ClipTimes {
  sourceIn: number;
  sourceOut: number;
  trackStart: number;
  trackEnd: number;
}

// The payload of the native side's "render-progress" event.
export interface RenderProgress {
  jobId: string;
  percent: number | null;
  done: boolean;
  error: string | null;
}

// The answer of the "probe_media_file" command.
export interface ProbeResult {
  fileName: string;
  durationSeconds: number;
  width: number | null;
  height: number | null;
  hasVideo: boolean;
  hasAudio: boolean;
}
