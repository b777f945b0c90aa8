import { useEffect, useRef, useState } from "react";
import { localFileUrl } from "../host";
import type { VideoProject } from "../types";
import { activeVideoClipAt, fileTimeAt, findAsset, timelineTimeAt } from "./clipLookup";

export interface PreviewPlayerProps {
  project: VideoProject;
  playhead: number;
  onPlayheadChange: (seconds: number) => void;
}

// A playhead change of at most this much leaves the element where it is, so
// a playhead that follows the element's own progress never makes it seek.
const SEEK_TOLERANCE_SECONDS = 0.25;
// The element counts as at its clip's end this long before the out-point.
const END_MARGIN_SECONDS = 0.05;
// Playback goes on into a clip that lies this long after the current clip's end.
const NEXT_CLIP_GAP_SECONDS = 0.02;

const HAVE_NOTHING = 0;

function play(video: HTMLVideoElement) {
  // A refused or failed play changes nothing; the picture stays as it was.
  video.play().catch(() => undefined);
}

export function PreviewPlayer({ project, playhead, onPlayheadChange }: PreviewPlayerProps) {
  const [playing, setPlaying] = useState(false);
  const playingRef = useRef(false);
  const videoRef = useRef<HTMLVideoElement>(null);
  // The clip whose file the current element holds.
  const loadedClipIdRef = useRef<string | null>(null);
  // The playhead that the element's own time update set: the sync for exactly
  // that change does not seek the element.
  const selfSetPlayheadRef = useRef<number | null>(null);

  const activeClip = activeVideoClipAt(project, playhead);
  const asset = activeClip ? findAsset(project, activeClip.assetId) : undefined;
  const originalPath = asset?.originalPath ?? null;

  const setPlayingBoth = (value: boolean) => {
    playingRef.current = value;
    setPlaying(value);
  };

  useEffect(() => {
    const fromTimeUpdate = selfSetPlayheadRef.current === playhead;
    selfSetPlayheadRef.current = null;
    const video = videoRef.current;
    if (!video || !activeClip) {
      loadedClipIdRef.current = null;
      return;
    }
    if (originalPath === null) {
      loadedClipIdRef.current = null;
      if (video.hasAttribute("src")) {
        // The element may still hold the file of the clip before: empty it.
        video.removeAttribute("src");
        video.load();
      }
      return;
    }
    const target = fileTimeAt(activeClip, playhead);
    if (loadedClipIdRef.current !== activeClip.id) {
      loadedClipIdRef.current = activeClip.id;
      video.src = localFileUrl(originalPath);
      video.currentTime = target;
      if (playingRef.current) play(video);
      return;
    }
    if (!fromTimeUpdate && Math.abs(video.currentTime - target) > SEEK_TOLERANCE_SECONDS) {
      video.currentTime = target;
    }
    // Runs only when the playhead, the active clip or its file changes: moving
    // or trimming the clip under a still playhead leaves the element alone.
  }, [playhead, activeClip?.id, originalPath]);

  const handleTimeUpdate = () => {
    const video = videoRef.current;
    if (!video || !activeClip) return;
    // Updates of a file that is not (or not yet) the active clip's would map
    // through the wrong clip and move the playhead by the difference.
    if (loadedClipIdRef.current !== activeClip.id || video.readyState === HAVE_NOTHING) return;
    const time = video.currentTime;
    if (time >= activeClip.sourceOut - END_MARGIN_SECONDS) {
      video.pause();
      const next = activeClip.trackEnd + NEXT_CLIP_GAP_SECONDS;
      if (playingRef.current && activeVideoClipAt(project, next)) {
        onPlayheadChange(next);
      } else {
        setPlayingBoth(false);
      }
      return;
    }
    const position = timelineTimeAt(activeClip, time);
    if (position !== playhead) {
      selfSetPlayheadRef.current = position;
      onPlayheadChange(position);
    }
  };

  const handlePlayButton = () => {
    const video = videoRef.current;
    if (playingRef.current) {
      setPlayingBoth(false);
      video?.pause();
    } else {
      setPlayingBoth(true);
      if (video && activeClip) play(video);
    }
  };

  return (
    <section className="panel preview-player">
      <header className="panel-header">
        <h2>Vorschau</h2>
      </header>
      <div className="preview-video-wrap">
        {activeClip && asset ? (
          <video ref={videoRef} className="preview-video" preload="auto" onTimeUpdate={handleTimeUpdate} />
        ) : (
          <div className="preview-empty">Kein Clip an dieser Position</div>
        )}
      </div>
      <div className="preview-controls">
        <button type="button" onClick={handlePlayButton}>
          {playing ? "⏸ Pause" : "▶ Play"}
        </button>
        <span className="preview-time">{playhead.toFixed(2)}s</span>
      </div>
      <p className="hint">
        Vorschau zeigt die oberste aktive Video-Spur (kein Live-Compositing mehrerer Spuren) - das finale Ergebnis mit
        allen Spuren/Effekten siehst du nach dem Export.
      </p>
    </section>
  );
}
