import type { Clip, ClipTimes, VideoProject } from "../types";

// The timeline's one scale: a second is 60 px wide, and a pointer distance of
// d px stands for d / 60 seconds.
export const PIXELS_PER_SECOND = 60;
export const MIN_TIMELINE_SECONDS = 30;
export const MIN_CLIP_WIDTH_PX = 6;
// The shortest clip that a trim leaves.
export const MIN_CLIP_SECONDS = 0.1;

// The gesture under way. Every move is worked out from the values at the
// press, so a move drawn late or skipped leaves no error behind.
export type TimelineDrag =
  | { kind: "move"; trackId: string; clipId: string; pointerId: number; startX: number; originStart: number }
  | { kind: "trim-left" | "trim-right"; trackId: string; clipId: string; pointerId: number; startX: number; clip: Clip };

// The larger of 30 s and the latest clip end over all tracks.
export function timelineLengthSeconds(project: VideoProject): number {
  let length = MIN_TIMELINE_SECONDS;
  for (const track of project.tracks) {
    for (const clip of track.clips) if (clip.trackEnd > length) length = clip.trackEnd;
  }
  return length;
}

export function clipBoxWidthPx(clip: Clip): number {
  return Math.max(MIN_CLIP_WIDTH_PX, (clip.trackEnd - clip.trackStart) * PIXELS_PER_SECOND);
}

export function pixelsToSeconds(dx: number): number {
  return dx / PIXELS_PER_SECOND;
}

export function movedStart(originStart: number, dxSeconds: number): number {
  return Math.max(0, originStart + dxSeconds);
}

// The left edge follows the pointer while the right edge stays: the in-point
// moves by the same amount as the start, so the picture under the rest of the
// clip stays in place. The clip keeps at least 0.1 s and begins neither before
// its file's start nor before time 0.
export function trimLeft(clip: ClipTimes, dxSeconds: number): ClipTimes {
  let sourceIn = Math.min(clip.sourceIn + dxSeconds, clip.sourceOut - MIN_CLIP_SECONDS);
  sourceIn = Math.max(sourceIn, 0, clip.sourceIn - clip.trackStart);
  const delta = sourceIn - clip.sourceIn;
  return { sourceIn, sourceOut: clip.sourceOut, trackStart: clip.trackStart + delta, trackEnd: clip.trackEnd };
}

// The right edge follows the pointer up to the end of the file (limitSeconds);
// the minimum length wins over that limit.
export function trimRight(clip: ClipTimes, dxSeconds: number, limitSeconds: number): ClipTimes {
  let sourceOut = Math.min(clip.sourceOut + dxSeconds, limitSeconds);
  sourceOut = Math.max(sourceOut, clip.sourceIn + MIN_CLIP_SECONDS);
  const delta = sourceOut - clip.sourceOut;
  return { sourceIn: clip.sourceIn, sourceOut, trackStart: clip.trackStart, trackEnd: clip.trackEnd + delta };
}
