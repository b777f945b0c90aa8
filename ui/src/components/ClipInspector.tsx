import type { Clip, ColorCorrection, TextOverlay, Transition } from "../types";
import { SliderRow } from "./SliderRow";

export interface ClipInspectorProps {
  clip: Clip | null;
  onSetVolume: (volume: number) => void;
  onSetColor: (patch: Partial<ColorCorrection>) => void;
  onSetTransition: (transition: Transition | null) => void;
  onAddTextOverlay: () => void;
  onUpdateTextOverlay: (overlayId: string, patch: Partial<TextOverlay>) => void;
  onRemoveTextOverlay: (overlayId: string) => void;
  onRemoveClip: () => void;
}

const NO_TRANSITION = "none";
const DEFAULT_TRANSITION_SECONDS = 0.5;

export const TRANSITION_CHOICES: ReadonlyArray<{ value: string; caption: string }> = [
  { value: NO_TRANSITION, caption: "Harter Schnitt" },
  { value: "crossfade", caption: "Überblendung" },
  { value: "wipeleft", caption: "Wischblende links" },
  { value: "wiperight", caption: "Wischblende rechts" },
  { value: "fadeblack", caption: "Ausblenden auf Schwarz" },
];

type ColorKey = Exclude<keyof ColorCorrection, "lutFileName">;

const COLOR_ROWS: ReadonlyArray<{ key: ColorKey; label: string; min: number; max: number; step: number }> = [
  { key: "brightness", label: "Helligkeit", min: -1, max: 1, step: 0.05 },
  { key: "contrast", label: "Kontrast", min: -1, max: 1, step: 0.05 },
  { key: "saturation", label: "Sättigung", min: -1, max: 1, step: 0.05 },
  { key: "exposure", label: "Belichtung", min: -1, max: 1, step: 0.05 },
  { key: "whiteBalanceKelvinShift", label: "Weißabgleich", min: -2000, max: 2000, step: 50 },
];

const readWholeNumber = (text: string) => parseInt(text, 10);

interface NumberFieldProps {
  caption: string;
  value: number;
  step?: number;
  min?: number;
  max?: number;
  read: (text: string) => number;
  onChange: (value: number) => void;
}

// A captioned number field. Typed numbers are stored as they are read,
// unchecked (the bounds guide only the spin buttons); a field that holds no
// number gives NaN, which shows as an empty field until a number is typed.
function NumberField({ caption, value, step, min, max, read, onChange }: NumberFieldProps) {
  return (
    <label>
      {caption}
      <input
        type="number"
        step={step}
        min={min}
        max={max}
        value={Number.isNaN(value) ? "" : value}
        onChange={(e) => onChange(read(e.currentTarget.value))}
      />
    </label>
  );
}

export function ClipInspector(props: ClipInspectorProps) {
  const { clip } = props;
  if (!clip) {
    return (
      <aside className="panel properties-panel">
        <header className="panel-header">
          <h2>Eigenschaften</h2>
        </header>
        <p className="hint">Clip in der Timeline auswählen, um Werkzeuge zu sehen.</p>
      </aside>
    );
  }

  const { onSetVolume, onSetColor, onSetTransition, onAddTextOverlay, onRemoveClip } = props;
  const transition = clip.transitionIn;

  const chooseTransition = (value: string) => {
    if (value === NO_TRANSITION) onSetTransition(null);
    else onSetTransition({ type: value, durationSeconds: transition?.durationSeconds ?? DEFAULT_TRANSITION_SECONDS });
  };

  return (
    <aside className="panel properties-panel">
      <header className="panel-header">
        <h2>Eigenschaften</h2>
        <button type="button" className="small danger" onClick={onRemoveClip}>
          Clip löschen
        </button>
      </header>

      <section>
        <h3>Audio</h3>
        <SliderRow label="Lautstärke" value={clip.volume} min={0} max={2} step={0.05} onChange={onSetVolume} />
      </section>

      <section>
        <h3>Farbkorrektur</h3>
        {COLOR_ROWS.map((row) => (
          <SliderRow
            key={row.key}
            label={row.label}
            value={clip.colorCorrection[row.key]}
            min={row.min}
            max={row.max}
            step={row.step}
            onChange={(value) => onSetColor({ [row.key]: value })}
          />
        ))}
      </section>

      <section>
        <h3>Übergang (Clip-Anfang)</h3>
        <select value={transition?.type ?? NO_TRANSITION} onChange={(e) => chooseTransition(e.currentTarget.value)}>
          {TRANSITION_CHOICES.map((choice) => (
            <option key={choice.value} value={choice.value}>
              {choice.caption}
            </option>
          ))}
        </select>
        {transition && (
          <SliderRow
            label="Dauer (s)"
            value={transition.durationSeconds}
            min={0.1}
            max={3}
            step={0.1}
            onChange={(durationSeconds) => onSetTransition({ type: transition.type, durationSeconds })}
          />
        )}
      </section>

      <section>
        <h3>Text-Overlays</h3>
        <button type="button" className="small" onClick={onAddTextOverlay}>
          + Text hinzufügen
        </button>
        {clip.textOverlays.map((overlay) => (
          <TextOverlayEditor
            key={overlay.id}
            overlay={overlay}
            onUpdate={(patch) => props.onUpdateTextOverlay(overlay.id, patch)}
            onRemove={() => props.onRemoveTextOverlay(overlay.id)}
          />
        ))}
      </section>
    </aside>
  );
}

interface TextOverlayEditorProps {
  overlay: TextOverlay;
  onUpdate: (patch: Partial<TextOverlay>) => void;
  onRemove: () => void;
}

function TextOverlayEditor({ overlay, onUpdate, onRemove }: TextOverlayEditorProps) {
  return (
    <div className="text-overlay-edit">
      <input
        type="text"
        placeholder="Text"
        value={overlay.text}
        onChange={(e) => onUpdate({ text: e.currentTarget.value })}
      />
      <div className="row">
        <NumberField caption="X" value={overlay.x} step={0.05} min={0} max={1} read={parseFloat} onChange={(x) => onUpdate({ x })} />
        <NumberField caption="Y" value={overlay.y} step={0.05} min={0} max={1} read={parseFloat} onChange={(y) => onUpdate({ y })} />
        <NumberField caption="Größe" value={overlay.fontSize} read={readWholeNumber} onChange={(fontSize) => onUpdate({ fontSize })} />
        <label>
          Farbe
          <input type="color" value={overlay.color} onChange={(e) => onUpdate({ color: e.currentTarget.value })} />
        </label>
      </div>
      <div className="row">
        <NumberField
          caption="Start (s)"
          value={overlay.startOffset}
          step={0.1}
          read={parseFloat}
          onChange={(startOffset) => onUpdate({ startOffset })}
        />
        <NumberField
          caption="Ende (s)"
          value={overlay.endOffset}
          step={0.1}
          read={parseFloat}
          onChange={(endOffset) => onUpdate({ endOffset })}
        />
      </div>
      <button type="button" className="small danger" onClick={onRemove}>
        Entfernen
      </button>
    </div>
  );
}
