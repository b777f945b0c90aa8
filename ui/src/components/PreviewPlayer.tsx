import type { VideoProject } from "../types";

export interface PreviewPlayerProps {
  project: VideoProject;
  playhead: number;
  onPlayheadChange: (seconds: number) => void;
}

// Stand-in until the preview is built.
export function PreviewPlayer(_props: PreviewPlayerProps) {
  return <section className="panel preview-player" />;
}
