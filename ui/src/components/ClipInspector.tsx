import type { Clip, ColorCorrection, TextOverlay, Transition } from "../types";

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

// Stand-in until the inspector is built.
export function ClipInspector(_props: ClipInspectorProps) {
  return <aside className="panel properties-panel" />;
}
