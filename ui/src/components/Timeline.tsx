import type { ClipTimes, VideoProject } from "../types";

export interface TimelineProps {
  project: VideoProject;
  selectedClipId: string | null;
  playhead: number;
  onSelectClip: (trackId: string, clipId: string) => void;
  onSeek: (seconds: number) => void;
  onMoveClip: (trackId: string, clipId: string, trackStart: number) => void;
  onTrimClip: (trackId: string, clipId: string, times: ClipTimes) => void;
  onAddTrack: (kind: "video" | "audio") => void;
  onToggleMute: (trackId: string) => void;
}

// Stand-in until the timeline is built.
export function Timeline(_props: TimelineProps) {
  return <section className="panel timeline" />;
}
