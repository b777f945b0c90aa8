import { memo, useCallback, useLayoutEffect, useMemo, useRef } from "react";
import type { MouseEvent as ReactMouseEvent, PointerEvent as ReactPointerEvent } from "react";
import { flushSync } from "react-dom";
import type { Clip, ClipTimes, MediaAsset, Track, VideoProject } from "../types";
import { findAsset } from "./clipLookup";
import {
  PIXELS_PER_SECOND,
  clipBoxWidthPx,
  movedStart,
  pixelsToSeconds,
  timelineLengthSeconds,
  trimLeft,
  trimRight,
} from "./timelineGeometry";
import type { TimelineDrag } from "./timelineGeometry";
import { clipInView, rowInView, useTimelineView } from "./timelineView";
import type { TimelineView } from "./timelineView";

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

type PressKind = TimelineDrag["kind"];
type PressHandler = (event: ReactPointerEvent<HTMLElement>, track: Track, clip: Clip, kind: PressKind) => void;

// Keeps the pointer's moves and release arriving at the pressed element
// wherever the pointer goes. A synthetic event has no active pointer to
// capture; the gesture then works only while the pointer stays over the
// scroll area.
function capturePointer(event: ReactPointerEvent<HTMLElement>) {
  try {
    event.currentTarget.setPointerCapture(event.pointerId);
  } catch {
    // no active pointer with that id
  }
}

// Ends the gesture and lets go of the pointer, whose capture would otherwise
// outlast a release that never came.
function releasePointer(event: ReactPointerEvent<HTMLElement>) {
  const target = event.target as Element;
  try {
    if (target.hasPointerCapture?.(event.pointerId)) target.releasePointerCapture(event.pointerId);
  } catch {
    // no active pointer with that id
  }
}

export function Timeline(props: TimelineProps) {
  const { project, selectedClipId, playhead, onSeek, onAddTrack } = props;
  const dragRef = useRef<TimelineDrag | null>(null);
  const panelRef = useRef<HTMLElement>(null);
  const scrollRef = useRef<HTMLDivElement>(null);
  const view = useTimelineView(panelRef, scrollRef, project.tracks.map((t) => t.id).join(" "));
  // Moves and presses read the newest document and callbacks through this
  // ref, so the rows' handlers keep their identity across renders and only
  // the rows whose track changed draw anew.
  const latest = useRef(props);
  useLayoutEffect(() => {
    latest.current = props;
  });

  const lengthPx = timelineLengthSeconds(project) * PIXELS_PER_SECOND;
  const assetsById = useMemo(() => {
    const map = new Map<string, MediaAsset>();
    // The first asset with an id wins, as in findAsset.
    for (const asset of project.mediaAssets) if (!map.has(asset.id)) map.set(asset.id, asset);
    return map;
  }, [project.mediaAssets]);

  const handlePress = useCallback<PressHandler>((event, track, clip, kind) => {
    // Only the primary button grabs a clip. Another button's press opens a
    // context menu, or nothing, and its release may never reach the page.
    if (event.button !== 0) return;
    // The press goes no further: a handle's press does not reach its clip
    // box, so it neither selects nor starts a move. Nor does it start a text
    // selection that the drag would extend.
    event.stopPropagation();
    event.preventDefault();
    capturePointer(event);
    const base = { trackId: track.id, clipId: clip.id, pointerId: event.pointerId, startX: event.clientX };
    if (kind === "move") {
      dragRef.current = { ...base, kind, originStart: clip.trackStart };
      latest.current.onSelectClip(track.id, clip.id);
    } else {
      dragRef.current = { ...base, kind, clip: { ...clip } };
    }
  }, []);

  const stopDrag = (event: ReactPointerEvent<HTMLElement>) => {
    dragRef.current = null;
    releasePointer(event);
  };

  const handleToggleMute = useCallback((trackId: string) => latest.current.onToggleMute(trackId), []);
  // The clip under a gesture stays drawn wherever it goes, so its element
  // keeps the pointer capture.
  const isDragged = useCallback((clipId: string) => dragRef.current?.clipId === clipId, []);

  const handlePointerMove = (event: ReactPointerEvent<HTMLDivElement>) => {
    const drag = dragRef.current;
    if (!drag) return;
    // A move with no button held: the release went elsewhere (a menu or
    // dialog took it, and WebKitGTK sends no cancel for that), so the
    // gesture is over and the clip stays where the last move put it.
    if (event.buttons === 0) {
      stopDrag(event);
      return;
    }
    const dx = pixelsToSeconds(event.clientX - drag.startX);
    const { onMoveClip, onTrimClip } = latest.current;
    // Drawn within this event, so the frame that follows the move already
    // shows the clip where the pointer is.
    flushSync(() => {
      if (drag.kind === "move") {
        onMoveClip(drag.trackId, drag.clipId, movedStart(drag.originStart, dx));
      } else if (drag.kind === "trim-left") {
        onTrimClip(drag.trackId, drag.clipId, trimLeft(drag.clip, dx));
      } else {
        const asset = findAsset(latest.current.project, drag.clip.assetId);
        const limit = asset ? asset.durationSeconds : drag.clip.sourceOut;
        onTrimClip(drag.trackId, drag.clipId, trimRight(drag.clip, dx, limit));
      }
    });
  };

  // The release ends the gesture; so does a pointer that the system takes
  // away (cancelled, or its capture lost to a context menu), since no
  // release would ever come for it.
  const endDrag = (event: ReactPointerEvent<HTMLDivElement>) => {
    if (dragRef.current?.pointerId === event.pointerId) stopDrag(event);
  };

  const handleRulerClick = (event: ReactMouseEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    const left = event.currentTarget.getBoundingClientRect().left;
    onSeek(Math.max(0, (event.clientX - left) / PIXELS_PER_SECOND));
  };

  return (
    <section className="panel timeline" ref={panelRef}>
      <header className="panel-header">
        <h2>Timeline</h2>
        <div>
          <button type="button" className="small" onClick={() => onAddTrack("video")}>
            + Video-Spur
          </button>{" "}
          <button type="button" className="small" onClick={() => onAddTrack("audio")}>
            + Audio-Spur
          </button>
        </div>
      </header>
      <div
        className="timeline-scroll"
        ref={scrollRef}
        onPointerMove={handlePointerMove}
        onPointerUp={endDrag}
        onPointerCancel={endDrag}
        onLostPointerCapture={endDrag}
      >
        <div className="timeline-ruler" style={{ width: lengthPx }} onClick={handleRulerClick}>
          <div className="playhead" style={{ left: playhead * PIXELS_PER_SECOND }} />
        </div>
        {project.tracks.map((track) => (
          <TrackRow
            key={track.id}
            track={track}
            lengthPx={lengthPx}
            selectedClipId={selectedClipId}
            assetsById={assetsById}
            view={view}
            isDragged={isDragged}
            onPress={handlePress}
            onToggleMute={handleToggleMute}
          />
        ))}
      </div>
    </section>
  );
}

interface TrackRowProps {
  track: Track;
  lengthPx: number;
  selectedClipId: string | null;
  assetsById: Map<string, MediaAsset>;
  view: TimelineView | null;
  isDragged: (clipId: string) => boolean;
  onPress: PressHandler;
  onToggleMute: (trackId: string) => void;
}

const TrackRow = memo(function TrackRow(props: TrackRowProps) {
  const { track, lengthPx, selectedClipId, assetsById, view, isDragged, onPress, onToggleMute } = props;
  const rowShown = rowInView(view, track.id);
  // In the track's list order, which is the order of stacking.
  const drawn = track.clips.filter((clip) => (rowShown && clipInView(view, clip)) || isDragged(clip.id));
  return (
    <div className="timeline-track" data-track-id={track.id}>
      <div className="track-label">
        <span>{track.name}</span>
        <button type="button" className="small" onClick={() => onToggleMute(track.id)}>
          {track.muted ? "🔇" : "🔊"}
        </button>
      </div>
      <div className="track-lane" style={{ width: lengthPx }}>
        {drawn.map((clip) => (
          <ClipBox
            key={clip.id}
            track={track}
            clip={clip}
            selected={clip.id === selectedClipId}
            label={assetsById.get(clip.assetId)?.fileName ?? "?"}
            onPress={onPress}
          />
        ))}
      </div>
    </div>
  );
});

interface ClipBoxProps {
  track: Track;
  clip: Clip;
  selected: boolean;
  label: string;
  onPress: PressHandler;
}

// Later boxes of a lane lie above earlier ones, and the right handle above
// the left one, by document order.
const ClipBox = memo(
  function ClipBox({ track, clip, selected, label, onPress }: ClipBoxProps) {
    const className = `timeline-clip ${track.type}${selected ? " selected" : ""}`;
    return (
      <div
        className={className}
        style={{ left: clip.trackStart * PIXELS_PER_SECOND, width: clipBoxWidthPx(clip) }}
        onPointerDown={(e) => onPress(e, track, clip, "move")}
      >
        <div className="trim-handle left" onPointerDown={(e) => onPress(e, track, clip, "trim-left")} />
        <span className="clip-label">{label}</span>
        {clip.transitionIn && <span className="transition-badge">{clip.transitionIn.type}</span>}
        <div className="trim-handle right" onPointerDown={(e) => onPress(e, track, clip, "trim-right")} />
      </div>
    );
  },
  // The track record changes with every clip action on it; a box needs only
  // its track's id and type.
  (a, b) =>
    a.clip === b.clip &&
    a.selected === b.selected &&
    a.label === b.label &&
    a.onPress === b.onPress &&
    a.track.id === b.track.id &&
    a.track.type === b.track.type,
);
