import { fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { newTextOverlay } from "../EditorApp";
import type { Clip, TextOverlay } from "../types";
import { ClipInspector } from "./ClipInspector";
import type { ClipInspectorProps } from "./ClipInspector";
import { makeClip } from "./testFixtures";

// The overlay that the editor makes for a 5-second clip, with a fixed id.
function overlay(id: string, fields: Partial<TextOverlay> = {}): TextOverlay {
  return { ...newTextOverlay(makeClip({ trackStart: 0, trackEnd: 5 })), id, ...fields };
}

function renderInspector(clip: Clip | null) {
  const props: ClipInspectorProps = {
    clip,
    onSetVolume: vi.fn(),
    onSetColor: vi.fn(),
    onSetTransition: vi.fn(),
    onAddTextOverlay: vi.fn(),
    onUpdateTextOverlay: vi.fn(),
    onRemoveTextOverlay: vi.fn(),
    onRemoveClip: vi.fn(),
  };
  const view = render(<ClipInspector {...props} />);
  const rerender = (next: Clip | null) => view.rerender(<ClipInspector {...props} clip={next} />);
  return { props, rerender, container: view.container };
}

// The row's slider and its value text, found by the caption. The row is the
// slider's label, so the slider's name is the caption and the value text.
function sliderRow(caption: string) {
  const slider = screen.getByRole("slider", { name: (name) => name.startsWith(caption) }) as HTMLInputElement;
  const row = slider.closest(".slider-row") as HTMLElement;
  expect(row.firstElementChild!.textContent).toBe(caption);
  return { slider, value: row.querySelector(".slider-value")!.textContent };
}

describe("ClipInspector", () => {
  it("shows only the title and the hint without a clip", () => {
    const { container } = renderInspector(null);
    expect(screen.getByRole("heading").textContent).toBe("Eigenschaften");
    expect(screen.getByText("Clip in der Timeline auswählen, um Werkzeuge zu sehen.").className).toBe("hint");
    expect(container.querySelectorAll("input, select, button")).toHaveLength(0);
  });

  it("shows a new clip's neutral values and no duration row", () => {
    renderInspector(makeClip({ trackStart: 0, trackEnd: 4 }));
    expect(screen.getAllByRole("heading").map((h) => h.textContent)).toEqual([
      "Eigenschaften",
      "Audio",
      "Farbkorrektur",
      "Übergang (Clip-Anfang)",
      "Text-Overlays",
    ]);
    expect(sliderRow("Lautstärke").value).toBe("1.00");
    for (const caption of ["Helligkeit", "Kontrast", "Sättigung", "Belichtung", "Weißabgleich"]) {
      expect(sliderRow(caption).value, caption).toBe("0.00");
    }
    const select = screen.getByRole("combobox") as HTMLSelectElement;
    expect(select.selectedOptions[0].textContent).toBe("Harter Schnitt");
    expect([...select.options].map((o) => [o.value, o.textContent])).toEqual([
      ["none", "Harter Schnitt"],
      ["crossfade", "Überblendung"],
      ["wipeleft", "Wischblende links"],
      ["wiperight", "Wischblende rechts"],
      ["fadeblack", "Ausblenden auf Schwarz"],
    ]);
    expect(screen.queryByText("Dauer (s)")).toBeNull();
  });

  it("sends every slider's value with its key, on each input", () => {
    const { props } = renderInspector(makeClip({ trackStart: 0, trackEnd: 4 }));
    const cases = [
      { caption: "Lautstärke", value: "1.5", check: () => expect(props.onSetVolume).toHaveBeenLastCalledWith(1.5) },
      { caption: "Helligkeit", value: "0.25", check: () => expect(props.onSetColor).toHaveBeenLastCalledWith({ brightness: 0.25 }) },
      { caption: "Kontrast", value: "-0.5", check: () => expect(props.onSetColor).toHaveBeenLastCalledWith({ contrast: -0.5 }) },
      { caption: "Sättigung", value: "1", check: () => expect(props.onSetColor).toHaveBeenLastCalledWith({ saturation: 1 }) },
      { caption: "Belichtung", value: "-1", check: () => expect(props.onSetColor).toHaveBeenLastCalledWith({ exposure: -1 }) },
      {
        caption: "Weißabgleich",
        value: "-150",
        check: () => expect(props.onSetColor).toHaveBeenLastCalledWith({ whiteBalanceKelvinShift: -150 }),
      },
    ];
    for (const c of cases) {
      fireEvent.change(sliderRow(c.caption).slider, { target: { value: c.value } });
      c.check();
    }
    const balance = sliderRow("Weißabgleich").slider;
    expect([balance.min, balance.max, balance.step]).toEqual(["-2000", "2000", "50"]);
  });

  it("writes values with two decimals", () => {
    const clip = makeClip({ trackStart: 0, trackEnd: 4, volume: 0.5 });
    renderInspector({ ...clip, colorCorrection: { ...clip.colorCorrection, whiteBalanceKelvinShift: -150 } });
    expect(sliderRow("Lautstärke").value).toBe("0.50");
    expect(sliderRow("Weißabgleich").value).toBe("-150.00");
  });

  it("chooses transitions: a first one lasts 0.5 s, a change of type keeps the duration, none is null", async () => {
    const user = userEvent.setup();
    const clip = makeClip({ trackStart: 0, trackEnd: 4 });
    const { props, rerender } = renderInspector(clip);
    await user.selectOptions(screen.getByRole("combobox"), "Überblendung");
    expect(props.onSetTransition).toHaveBeenLastCalledWith({ type: "crossfade", durationSeconds: 0.5 });

    rerender({ ...clip, transitionIn: { type: "crossfade", durationSeconds: 0.5 } });
    expect(sliderRow("Dauer (s)").value).toBe("0.50");
    fireEvent.change(sliderRow("Dauer (s)").slider, { target: { value: "1.2" } });
    expect(props.onSetTransition).toHaveBeenLastCalledWith({ type: "crossfade", durationSeconds: 1.2 });

    rerender({ ...clip, transitionIn: { type: "crossfade", durationSeconds: 1.2 } });
    await user.selectOptions(screen.getByRole("combobox"), "Wischblende links");
    expect(props.onSetTransition).toHaveBeenLastCalledWith({ type: "wipeleft", durationSeconds: 1.2 });
    await user.selectOptions(screen.getByRole("combobox"), "Harter Schnitt");
    expect(props.onSetTransition).toHaveBeenLastCalledWith(null);
  });

  it("edits text overlays field by field", async () => {
    const user = userEvent.setup();
    const clip = makeClip({ trackStart: 0, trackEnd: 4, textOverlays: [overlay("o1"), overlay("o2", { text: "Zwei" })] });
    const { props } = renderInspector(clip);
    const editors = document.querySelectorAll<HTMLElement>(".text-overlay-edit");
    expect(editors).toHaveLength(2);
    const second = within(editors[1]);
    expect((second.getByPlaceholderText("Text") as HTMLInputElement).value).toBe("Zwei");

    await user.type(second.getByPlaceholderText("Text"), "!");
    expect(props.onUpdateTextOverlay).toHaveBeenLastCalledWith("o2", { text: "Zwei!" });

    const cases = [
      { caption: "X", text: "5", patch: { x: 5 } },
      { caption: "Y", text: "0.25", patch: { y: 0.25 } },
      { caption: "Größe", text: "48.7", patch: { fontSize: 48 } },
      { caption: "Start (s)", text: "1.5", patch: { startOffset: 1.5 } },
      { caption: "Ende (s)", text: "0.5", patch: { endOffset: 0.5 } },
      { caption: "Farbe", text: "#12ab9f", patch: { color: "#12ab9f" } },
    ];
    for (const c of cases) {
      fireEvent.change(second.getByLabelText(c.caption), { target: { value: c.text } });
      expect(props.onUpdateTextOverlay, c.caption).toHaveBeenLastCalledWith("o2", c.patch);
    }
    const x = second.getByLabelText("X") as HTMLInputElement;
    expect([x.step, x.min, x.max]).toEqual(["0.05", "0", "1"]);

    fireEvent.change(second.getByLabelText("Start (s)"), { target: { value: "" } });
    expect(props.onUpdateTextOverlay).toHaveBeenLastCalledWith("o2", { startOffset: NaN });

    await user.click(second.getByRole("button", { name: "Entfernen" }));
    expect(props.onRemoveTextOverlay).toHaveBeenCalledWith("o2");
    await user.click(screen.getByRole("button", { name: "+ Text hinzufügen" }));
    expect(props.onAddTextOverlay).toHaveBeenCalledTimes(1);
  });

  it("shows a stored NaN as an empty field", () => {
    renderInspector(makeClip({ trackStart: 0, trackEnd: 4, textOverlays: [overlay("o1", { endOffset: NaN })] }));
    expect((screen.getByLabelText("Ende (s)") as HTMLInputElement).value).toBe("");
  });

  it("deletes the clip and follows the selection", async () => {
    const user = userEvent.setup();
    const { props, rerender } = renderInspector(makeClip({ trackStart: 0, trackEnd: 4 }));
    await user.click(screen.getByRole("button", { name: "Clip löschen" }));
    expect(props.onRemoveClip).toHaveBeenCalledTimes(1);
    rerender(makeClip({ trackStart: 0, trackEnd: 4, volume: 2 }));
    expect(sliderRow("Lautstärke").value).toBe("2.00");
    rerender(null);
    expect(screen.getByText("Clip in der Timeline auswählen, um Werkzeuge zu sehen.")).toBeTruthy();
  });
});
