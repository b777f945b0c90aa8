import { useCallback, useState } from "react";
import { ClipInspector } from "./components/ClipInspector";
import { ExportDialog } from "./components/ExportDialog";
import { MediaLibrary } from "./components/MediaLibrary";
import { PreviewPlayer } from "./components/PreviewPlayer";
import { Timeline } from "./components/Timeline";
import { newId, useProject } from "./store";
import type { Clip, ClipTimes, ColorCorrection, ExportSettings, TextOverlay, Transition } from "./types";

interface Selection {
  trackId: string;
  clipId: string;
}

// A new overlay: "Text" near the bottom of the frame, over the whole clip
// but at least one second.
export function newTextOverlay(clip: Clip): TextOverlay {
  return {
    id: newId(),
    text: "Text",
    x: 0.5,
    y: 0.85,
    fontFamily: "Inter",
    fontSize: 48,
    color: "#ffffff",
    startOffset: 0,
    endOffset: Math.max(1, clip.trackEnd - clip.trackStart),
    fadeInSeconds: 0.3,
    fadeOutSeconds: 0.3,
  };
}

export function EditorApp() {
  const { project, dispatch, addAsset, addClipToTrack } = useProject("Neues Projekt");
  const [selection, setSelection] = useState<Selection | null>(null);
  const [playhead, setPlayhead] = useState(0);
  const [exportOpen, setExportOpen] = useState(false);

  const selectedClip = selection
    ? (project.tracks.find((t) => t.id === selection.trackId)?.clips.find((c) => c.id === selection.clipId) ?? null)
    : null;

  const onSelectClip = useCallback((trackId: string, clipId: string) => setSelection({ trackId, clipId }), []);
  const onMoveClip = useCallback(
    (trackId: string, clipId: string, trackStart: number) => dispatch({ type: "MOVE_CLIP", trackId, clipId, trackStart }),
    [dispatch],
  );
  const onTrimClip = useCallback(
    (trackId: string, clipId: string, t: ClipTimes) =>
      dispatch({
        type: "TRIM_CLIP",
        trackId,
        clipId,
        sourceIn: t.sourceIn,
        sourceOut: t.sourceOut,
        trackStart: t.trackStart,
        trackEnd: t.trackEnd,
      }),
    [dispatch],
  );
  const onAddTrack = useCallback((kind: "video" | "audio") => dispatch({ type: "ADD_TRACK", kind }), [dispatch]);
  const onToggleMute = useCallback((trackId: string) => dispatch({ type: "TOGGLE_TRACK_MUTE", trackId }), [dispatch]);

  // The inspector's callbacks act on the selection and do nothing without one.
  const onSetVolume = useCallback(
    (volume: number) => {
      if (selection) dispatch({ type: "SET_CLIP_VOLUME", ...selection, volume });
    },
    [dispatch, selection],
  );
  const onSetColor = useCallback(
    (patch: Partial<ColorCorrection>) => {
      if (selection) dispatch({ type: "SET_CLIP_COLOR", ...selection, patch });
    },
    [dispatch, selection],
  );
  const onSetTransition = useCallback(
    (transitionIn: Transition | null) => {
      if (selection) dispatch({ type: "SET_CLIP_TRANSITION", ...selection, transitionIn });
    },
    [dispatch, selection],
  );
  const onAddTextOverlay = useCallback(() => {
    if (!selection || !selectedClip) return;
    dispatch({ type: "ADD_TEXT_OVERLAY", ...selection, overlay: newTextOverlay(selectedClip) });
  }, [dispatch, selection, selectedClip]);
  const onUpdateTextOverlay = useCallback(
    (overlayId: string, patch: Partial<TextOverlay>) => {
      if (selection) dispatch({ type: "UPDATE_TEXT_OVERLAY", ...selection, overlayId, patch });
    },
    [dispatch, selection],
  );
  const onRemoveTextOverlay = useCallback(
    (overlayId: string) => {
      if (selection) dispatch({ type: "REMOVE_TEXT_OVERLAY", ...selection, overlayId });
    },
    [dispatch, selection],
  );
  const onRemoveClip = useCallback(() => {
    if (!selection) return;
    dispatch({ type: "REMOVE_CLIP", ...selection });
    setSelection(null);
  }, [dispatch, selection]);

  const onSetExportSettings = useCallback(
    (patch: Partial<ExportSettings>) => dispatch({ type: "SET_EXPORT_SETTINGS", patch }),
    [dispatch],
  );
  const onCloseExport = useCallback(() => setExportOpen(false), []);

  return (
    <div className="editor-app">
      <header className="editor-topbar">
        <input
          className="project-name"
          aria-label="Projektname"
          value={project.name}
          onChange={(e) => dispatch({ type: "RENAME_PROJECT", name: e.target.value })}
        />
        <button type="button" className="primary" onClick={() => setExportOpen(true)}>
          Export
        </button>
      </header>
      <main className="editor-main">
        <MediaLibrary assets={project.mediaAssets} tracks={project.tracks} onAssetAdded={addAsset} onAddClip={addClipToTrack} />
        <div className="editor-center">
          <PreviewPlayer project={project} playhead={playhead} onPlayheadChange={setPlayhead} />
          <Timeline
            project={project}
            selectedClipId={selection?.clipId ?? null}
            playhead={playhead}
            onSelectClip={onSelectClip}
            onSeek={setPlayhead}
            onMoveClip={onMoveClip}
            onTrimClip={onTrimClip}
            onAddTrack={onAddTrack}
            onToggleMute={onToggleMute}
          />
        </div>
        <ClipInspector
          clip={selectedClip}
          onSetVolume={onSetVolume}
          onSetColor={onSetColor}
          onSetTransition={onSetTransition}
          onAddTextOverlay={onAddTextOverlay}
          onUpdateTextOverlay={onUpdateTextOverlay}
          onRemoveTextOverlay={onRemoveTextOverlay}
          onRemoveClip={onRemoveClip}
        />
      </main>
      {exportOpen && <ExportDialog project={project} onSetExportSettings={onSetExportSettings} onClose={onCloseExport} />}
    </div>
  );
}
