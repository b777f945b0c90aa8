import { useEffect, useLayoutEffect, useRef, useState } from "react";
import type { KeyboardEvent as ReactKeyboardEvent, MouseEvent as ReactMouseEvent } from "react";
import { errorText, failureSummary } from "../errorText";
import { invoke, listen, saveDialog } from "../host";
import type { PickedPath } from "../host";
import { newId } from "../store";
import type { ExportSettings, RenderProgress, VideoProject } from "../types";

export interface ExportDialogProps {
  project: VideoProject;
  onSetExportSettings: (patch: Partial<ExportSettings>) => void;
  onClose: () => void;
}

const MP4_FILTER = { name: "MP4", extensions: ["mp4"] };

const FOCUSABLE = "button:not([disabled]), select:not([disabled]), input:not([disabled]), textarea:not([disabled]), [href], [tabindex]:not([tabindex='-1'])";

// WebKitGTK reports Shift+Tab with key "Unidentified" (the key sends
// ISO_Left_Tab) and code "Tab"; either names the Tab key.
function isTabKey(event: KeyboardEvent | ReactKeyboardEvent): boolean {
  return event.key === "Tab" || event.code === "Tab";
}

// Tab and Shift+Tab go round the box's own controls: nothing behind the
// backdrop can take the focus while the dialog is open.
function keepTabInside(box: HTMLElement, event: KeyboardEvent | ReactKeyboardEvent) {
  const items = [...box.querySelectorAll<HTMLElement>(FOCUSABLE)];
  const active = document.activeElement;
  const inside = active instanceof Node && box.contains(active) && active !== box;
  const first = items[0];
  const last = items[items.length - 1];
  if (!first) {
    event.preventDefault();
    box.focus();
  } else if (event.shiftKey && (!inside || active === first)) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && (!inside || active === last)) {
    event.preventDefault();
    first.focus();
  }
}

export function ExportDialog({ project, onSetExportSettings, onClose }: ExportDialogProps) {
  const [targetPath, setTargetPath] = useState<string | null>(null);
  const [rendering, setRendering] = useState(false);
  const [percent, setPercent] = useState(0);
  const [error, setError] = useState<string | null>(null);
  // Why the last path chosen in the save dialog cannot be the target.
  const [targetProblem, setTargetProblem] = useState<string | null>(null);
  const [success, setSuccess] = useState(false);
  // The file that the last started render writes: the target when it
  // started, whatever target is chosen afterwards.
  const [writtenPath, setWrittenPath] = useState<string | null>(null);
  const boxRef = useRef<HTMLDivElement>(null);
  const errorRef = useRef<HTMLParagraphElement>(null);
  // A close by the backdrop needs the press there too: a press in the box
  // (selecting the error text, say) that is released on the backdrop is no
  // click on it.
  const pressedOnBackdrop = useRef(false);
  const closeRef = useRef(onClose);
  useLayoutEffect(() => {
    closeRef.current = onClose;
  });

  useEffect(() => {
    const before = document.activeElement;
    boxRef.current?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        event.preventDefault();
        closeRef.current();
      } else if (isTabKey(event) && boxRef.current) {
        keepTabInside(boxRef.current, event);
      }
    };
    // Whatever moves the focus behind the backdrop (a key this trap does
    // not know), it comes back to the box: a key pressed there must not
    // reach the editor, where Space deletes the selected clip.
    const onFocusIn = (event: FocusEvent) => {
      const box = boxRef.current;
      if (box && event.target instanceof Node && !box.contains(event.target)) box.focus();
    };
    document.addEventListener("keydown", onKey, true);
    document.addEventListener("focusin", onFocusIn, true);
    return () => {
      document.removeEventListener("keydown", onKey, true);
      document.removeEventListener("focusin", onFocusIn, true);
      // The focus goes back to where it was, as a rule the "Export" button.
      if (before instanceof HTMLElement && before.isConnected) before.focus();
    };
  }, []);

  // FFmpeg names the cause at the end of its output: the box opens there.
  useLayoutEffect(() => {
    const el = errorRef.current;
    if (el) el.scrollTop = el.scrollHeight;
  }, [error]);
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

  // A refused path (its name is not valid UTF-8) is named with the reason
  // and keeps the previous target.
  async function chooseTarget() {
    let path: PickedPath | null;
    try {
      path = await saveDialog({ defaultPath: project.exportSettings.fileName, filters: [MP4_FILTER] });
    } catch {
      return;
    }
    setTargetProblem(null);
    if (typeof path === "string" && path !== "") setTargetPath(path);
    else if (path && typeof path === "object") setTargetProblem(`Zielpfad nicht verwendbar: ${path.path}\n${path.error}`);
  }

  async function start() {
    if (!targetPath || rendering) return;
    setError(null);
    setSuccess(false);
    setPercent(0);
    setRendering(true);
    setWrittenPath(targetPath);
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

  const onBackdropDown = (event: ReactMouseEvent<HTMLDivElement>) => {
    pressedOnBackdrop.current = event.target === event.currentTarget;
  };
  // The click of a press and release in different places goes to the
  // element around both, which may be the backdrop: the release counts too.
  const onBackdropUp = (event: ReactMouseEvent<HTMLDivElement>) => {
    if (event.target !== event.currentTarget) pressedOnBackdrop.current = false;
  };
  const onBackdropClick = (event: ReactMouseEvent<HTMLDivElement>) => {
    const pressedHere = pressedOnBackdrop.current;
    pressedOnBackdrop.current = false;
    if (pressedHere && event.target === event.currentTarget) onClose();
  };

  const settings = project.exportSettings;
  // The cause first; the whole text below it, opened at its end.
  const summary = error !== null ? failureSummary(error) : null;
  return (
    <div className="modal-backdrop" onMouseDown={onBackdropDown} onMouseUp={onBackdropUp} onClick={onBackdropClick}>
      <div
        className="modal"
        role="dialog"
        aria-modal="true"
        aria-label="Exportieren"
        tabIndex={-1}
        ref={boxRef}
        onClick={(e) => e.stopPropagation()}
      >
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
        {targetProblem !== null && <p className="error-text target-problem">{targetProblem}</p>}
        {rendering && (
          <div className="progress-bar">
            <div className="progress-bar-fill" style={{ width: `${percent}%` }} />
            <span>{Math.round(percent)}%</span>
          </div>
        )}
        {summary !== null && <p className="error-cause">{summary}</p>}
        {error !== null && (
          <p className="error-text" ref={errorRef}>
            {error}
          </p>
        )}
        {success && <p className="success-text">Export erfolgreich: {writtenPath}</p>}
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
