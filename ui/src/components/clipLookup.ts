import type { Clip, MediaAsset, VideoProject } from "../types";

// The first media asset with that id; the timeline labels clips with it and
// limits right trims by its duration, the preview loads its file.
export function findAsset(project: VideoProject, assetId: string): MediaAsset | undefined {
  return project.mediaAssets.find((asset) => asset.id === assetId);
}

// The clip the preview shows at a time: on the video track with the highest
// index that has a clip there, the first such clip in the track's list. A clip
// covers its start and not its end, so where one clip ends and the next begins
// the next one is found.
export function activeVideoClipAt(project: VideoProject, time: number): Clip | undefined {
  // A stable sort: tracks of equal index keep their list order.
  const videoTracks = project.tracks.filter((track) => track.type === "video").sort((a, b) => b.index - a.index);
  for (const track of videoTracks) {
    const clip = track.clips.find((c) => c.trackStart <= time && time < c.trackEnd);
    if (clip) return clip;
  }
  return undefined;
}

// Clips play at normal speed: file time and timeline time differ by a constant.
export function fileTimeAt(clip: Clip, timelineTime: number): number {
  return clip.sourceIn + (timelineTime - clip.trackStart);
}

export function timelineTimeAt(clip: Clip, fileTime: number): number {
  return clip.trackStart + (fileTime - clip.sourceIn);
}
