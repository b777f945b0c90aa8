import { errorText } from "../errorText";
import { invoke, openDialog, showMessage } from "../host";
import type { PickedPath } from "../host";
import { newId } from "../store";
import type { MediaAsset, ProbeResult, Track } from "../types";

export interface MediaLibraryProps {
  assets: MediaAsset[];
  tracks: Track[];
  onAssetAdded: (asset: MediaAsset) => void;
  onAddClip: (trackId: string, assetId: string, durationSeconds: number) => void;
}

const MEDIA_FILTER = { name: "Media", extensions: ["mp4", "mov", "mkv", "webm", "mp3", "wav", "aac", "m4a"] };

// A probe answers null for a duration that is not a finite number; such an
// asset is listed with "?" and gives clips of length 0.
function knownDuration(seconds: number | null): number {
  return typeof seconds === "number" && Number.isFinite(seconds) ? seconds : 0;
}

// "12.3s · 1920x1080": toFixed rounds the exact value to the nearest tenth,
// a tie going to the larger.
export function metaLine(asset: MediaAsset): string {
  const d = asset.durationSeconds as number | null;
  const duration = typeof d === "number" && Number.isFinite(d) ? `${d.toFixed(1)}s` : "?s";
  const size = typeof asset.width === "number" && asset.width !== 0 ? ` · ${asset.width}x${asset.height}` : "";
  return duration + size;
}

function canTake(track: Track, asset: MediaAsset): boolean {
  return track.type === "video" ? asset.hasVideo : asset.hasAudio;
}

export function MediaLibrary({ assets, tracks, onAssetAdded, onAddClip }: MediaLibraryProps) {
  // Probes the picked files strictly one after another; each answer is added
  // at once, a failed file is reported and skipped. So is a path that the
  // native side refused (its name is not valid UTF-8), in its turn.
  async function importFiles() {
    let picked: PickedPath[] | string | null;
    try {
      picked = await openDialog({ multiple: true, filters: [MEDIA_FILTER] });
    } catch {
      return;
    }
    if (!picked || picked.length === 0) return;
    const paths = typeof picked === "string" ? [picked] : picked;
    for (const path of paths) {
      if (typeof path !== "string") {
        console.error("path refused", path);
        showMessage(`Konnte Datei nicht lesen: ${path.path}\n${path.error}`);
        continue;
      }
      let probe: ProbeResult;
      try {
        probe = await invoke<ProbeResult>("probe_media_file", { path });
      } catch (reason) {
        console.error("probe failed", reason);
        showMessage(`Konnte Datei nicht lesen: ${path}\n${errorText(reason)}`);
        continue;
      }
      onAssetAdded({
        id: newId(),
        fileName: probe.fileName,
        originalPath: path,
        durationSeconds: probe.durationSeconds,
        width: probe.width,
        height: probe.height,
        hasVideo: probe.hasVideo,
        hasAudio: probe.hasAudio,
      });
    }
  }

  return (
    <aside className="panel media-library">
      <header className="panel-header">
        <h3>Medien</h3>
        <button type="button" onClick={importFiles}>
          + Importieren
        </button>
      </header>
      <div className="media-list">
        {assets.length === 0 ? (
          <p className="hint">Noch keine Clips importiert.</p>
        ) : (
          assets.map((asset) => (
            <div className="media-item" key={asset.id}>
              <div className="media-item-name">{asset.fileName}</div>
              <div className="media-item-meta">{metaLine(asset)}</div>
              <div className="media-item-actions">
                {tracks
                  .filter((track) => canTake(track, asset))
                  .map((track) => (
                    <button
                      type="button"
                      className="small"
                      key={track.id}
                      onClick={() => onAddClip(track.id, asset.id, knownDuration(asset.durationSeconds))}
                    >
                      + {track.name}
                    </button>
                  ))}
              </div>
            </div>
          ))
        )}
      </div>
    </aside>
  );
}
