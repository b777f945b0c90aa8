import { useEffect, useRef, useState } from "react";
import { errorText } from "../errorText";
import { invoke, listen, saveDialog } from "../host";
import { newId } from "../store";
import type { ExportSettings, RenderProgress, VideoProject } from "../types";

export interface ExportDialogProps {
  project: VideoProject;
  onSetExportSettings: (patch: Partial<ExportSettings>) => void;
  onClose: () => void;
}

const MP4_FILTER = { name: "MP4", extensions: ["mp4"] };

export function ExportDialog({ project, onSetExportSettings, onClose }: ExportDialogProps) {
  const [targetPath, setTargetPath] = useState<string | null>(null);
  const [rendering, setRendering] = useState(false);
  const [percent, setPercent] = useState(0);
  const [error, setError] = useState<string | null>(null);
  const [success, setSuccess] = useState(false);
  // The job this dialog follows; the event handler reads it when each event
  // arrives, so events of earlier jobs (or other dialogs) are ignored.
  const jobId = useRef<string | null>(null);
  if (jobId.current === null) jobId.current = newId();

  useEffect(() => {
    let stop: (() => void) | null = null;
    let unmounted = false;
    const onProgress = (event: RenderProgress) => {
      if (!event || event.jobId !== jobId.current) return;
      // A percent that is not a number leaves the bar where it was.
      if (typeof event.percent === "number" && Number.isFinite(event.percent)) setPercent(event.percent);
      if (event.done) {
        setRendering(false);
        if (typeof event.error === "string" && event.error !== "") setError(event.error);
        else setSuccess(true);
      }
    };
    listen<RenderProgress>("render-progress", onProgress).then((fn) => {
      if (unmounted) fn();
      else stop = fn;
    });
    return () => {
      unmounted = true;
      stop?.();
    };
  }, []);

  async function chooseTarget() {
    let path: string | null;
    try {
      path = await saveDialog({ defaultPath: project.exportSettings.fileName, filters: [MP4_FILTER] });
    } catch {
      return;
    }
    if (path) setTargetPath(path);
  }

  async function start() {
    if (!targetPath || rendering) return;
    setError(null);
    setSuccess(false);
    setPercent(0);
    setRendering(true);
    const job = newId();
    jobId.current = job;
    try {
      await invoke<string>("render_project", { projectJson: JSON.stringify(project), outputPath: targetPath, jobId: job });
    } catch (reason) {
      // The answer of a job that this dialog no longer follows changes nothing.
      if (jobId.current !== job) return;
      setRendering(false);
      setError(errorText(reason));
    }
  }

  const settings = project.exportSettings;
  return (
    <div className="modal-backdrop" onClick={onClose}>
      <div className="modal" role="dialog" aria-label="Exportieren" onClick={(e) => e.stopPropagation()}>
        <h2>Exportieren</h2>
        <label>
          Codec
          <select value={settings.codec} onChange={(e) => onSetExportSettings({ codec: e.target.value })}>
            <option value="h264">H.264 (kompatibel)</option>
            <option value="h265">H.265 (kleinere Datei)</option>
          </select>
        </label>
        <label>
          Qualität
          <select value={settings.qualityPreset} onChange={(e) => onSetExportSettings({ qualityPreset: e.target.value })}>
            <option value="low">Niedrig</option>
            <option value="medium">Mittel</option>
            <option value="high">Hoch</option>
            <option value="source">Quellqualität</option>
          </select>
        </label>
        <div className="row">
          <button type="button" onClick={chooseTarget}>
            Zielpfad wählen...
          </button>
          <span className="hint">{targetPath ?? "Kein Zielpfad gewählt"}</span>
        </div>
        {rendering && (
          <div className="progress-bar">
            <div className="progress-bar-fill" style={{ width: `${percent}%` }} />
            <span>{Math.round(percent)}%</span>
          </div>
        )}
        {error !== null && <p className="error-text">{error}</p>}
        {success && <p className="success-text">Export erfolgreich: {targetPath}</p>}
        <div className="row">
          <button type="button" onClick={onClose}>
            Schließen
          </button>
          <button type="button" className="primary" disabled={!targetPath || rendering} onClick={start}>
            {rendering ? "Rendert..." : "Export starten"}
          </button>
        </div>
      </div>
    </div>
  );
}
