export interface SliderRowProps {
  label: string;
  value: number;
  min: number;
  max: number;
  step: number;
  onChange: (value: number) => void;
}

// A captioned range slider with its value written with two decimals. The row
// is a label, so a click on the caption goes to the slider; every input event
// of the slider, continuously while it is dragged, reports the value.
export function SliderRow({ label, value, min, max, step, onChange }: SliderRowProps) {
  return (
    <label className="slider-row">
      <span>{label}</span>
      <input
        type="range"
        min={min}
        max={max}
        step={step}
        value={value}
        onChange={(e) => onChange(Number(e.currentTarget.value))}
      />
      <span className="slider-value">{value.toFixed(2)}</span>
    </label>
  );
}
