import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { VideoProject } from "../types";
import { Timeline } from "./Timeline";
import type { TimelineProps } from "./Timeline";
import { makeAsset, makeClip, makeProject, makeTrack } from "./testFixtures";

function renderTimeline(project: VideoProject, extra: Partial<TimelineProps> = {}) {
  const props: TimelineProps = {
    project,
    selectedClipId: null,
    playhead: 0,
    onSelectClip: vi.fn(),
    onSeek: vi.fn(),
    onMoveClip: vi.fn(),
    onTrimClip: vi.fn(),
    onAddTrack: vi.fn(),
    onToggleMute: vi.fn(),
    ...extra,
  };
  const view = render(<Timeline {...props} />);
  return { props, container: view.container };
}

const widthOf = (el: Element | null) => (el as HTMLElement).style.width;

describe("Timeline drawing", () => {
  it("is 30 s wide without clips and as long as the latest clip end otherwise", () => {
    const empty = renderTimeline(makeProject([makeTrack("video", 0, []), makeTrack("audio", 0, [])]));
    expect(widthOf(empty.container.querySelector(".timeline-ruler"))).toBe("1800px");
    for (const lane of empty.container.querySelectorAll(".track-lane")) expect(widthOf(lane)).toBe("1800px");
    empty.container.remove();

    const long = renderTimeline(makeProject([makeTrack("audio", 0, [makeClip({ trackStart: 40, trackEnd: 45 })])]));
    expect(widthOf(long.container.querySelector(".timeline-ruler"))).toBe("2700px");
  });

  it("draws rows in list order and clip boxes with classes, label, badge and handles", () => {
    const plain = makeClip({ trackStart: 2, trackEnd: 4.5 });
    const tiny = makeClip({ trackStart: 5, trackEnd: 5.05, transitionIn: { type: "crossfade", durationSeconds: 0.5 } });
    const orphan = makeClip({ trackStart: 0, trackEnd: 1, assetId: "gone" });
    const project = makeProject(
      [
        makeTrack("video", 0, [plain, tiny]),
        makeTrack("audio", 0, [orphan], { muted: true }),
        makeTrack("video", 1, []),
      ],
      [makeAsset({ fileName: "strand.mp4" })],
    );
    const { container } = renderTimeline(project, { selectedClipId: tiny.id, playhead: 5 });

    const rows = [...container.querySelectorAll(".timeline-track")];
    expect(rows.map((r) => r.querySelector(".track-label span")!.textContent)).toEqual(["Video 1", "Audio 1", "Video 2"]);
    expect(rows.map((r) => r.querySelector(".track-label button")!.textContent)).toEqual(["🔊", "🔇", "🔊"]);

    const boxes = [...container.querySelectorAll<HTMLElement>(".timeline-clip")];
    expect(boxes.map((b) => b.className)).toEqual([
      "timeline-clip video",
      "timeline-clip video selected",
      "timeline-clip audio",
    ]);
    expect(boxes.map((b) => [b.style.left, b.style.width])).toEqual([
      ["120px", "150px"],
      ["300px", "6px"],
      ["0px", "60px"],
    ]);
    expect([...boxes[1].children].map((c) => c.className)).toEqual([
      "trim-handle left",
      "clip-label",
      "transition-badge",
      "trim-handle right",
    ]);
    expect(boxes.map((b) => b.querySelector(".clip-label")!.textContent)).toEqual(["strand.mp4", "strand.mp4", "?"]);
    expect(boxes[1].querySelector(".transition-badge")!.textContent).toBe("crossfade");
    expect((container.querySelector(".playhead") as HTMLElement).style.left).toBe("300px");
  });

  it("adds and mutes tracks through its buttons", async () => {
    const user = userEvent.setup();
    const track = makeTrack("video", 0, []);
    const { props } = renderTimeline(makeProject([track]));
    await user.click(screen.getByRole("button", { name: "+ Video-Spur" }));
    await user.click(screen.getByRole("button", { name: "+ Audio-Spur" }));
    await user.click(screen.getByRole("button", { name: "🔊" }));
    expect(props.onAddTrack).toHaveBeenNthCalledWith(1, "video");
    expect(props.onAddTrack).toHaveBeenNthCalledWith(2, "audio");
    expect(props.onToggleMute).toHaveBeenCalledWith(track.id);
  });
});

describe("Timeline gestures and buttons", () => {
  const clip = makeClip({ trackStart: 2, trackEnd: 6, sourceIn: 0, sourceOut: 4 });
  const setup = () => {
    const track = makeTrack("video", 0, [clip]);
    const timeline = renderTimeline(makeProject([track], [makeAsset({ durationSeconds: 10 })]));
    const box = timeline.container.querySelector<HTMLElement>(".timeline-clip")!;
    const scroll = timeline.container.querySelector<HTMLElement>(".timeline-scroll")!;
    return { ...timeline, box, scroll, track };
  };
  const press = (el: Element, button: number, buttons: number) =>
    fireEvent.pointerDown(el, { button, buttons, pointerId: 1, clientX: 200 });
  const move = (el: Element, buttons: number, clientX = 260) =>
    fireEvent.pointerMove(el, { buttons, pointerId: 1, clientX });

  it.each([
    { what: "the secondary button on the box", part: ".timeline-clip", button: 2, buttons: 2 },
    { what: "the middle button on the box", part: ".timeline-clip", button: 1, buttons: 4 },
    { what: "the secondary button on the left handle", part: ".trim-handle.left", button: 2, buttons: 2 },
    { what: "the secondary button on the right handle", part: ".trim-handle.right", button: 2, buttons: 2 },
  ])("a press with $what starts nothing and selects nothing", ({ part, button, buttons }) => {
    const { props, container, scroll } = setup();
    press(container.querySelector(part)!, button, buttons);
    move(scroll, buttons);
    move(scroll, 0, 320);
    expect(props.onSelectClip).not.toHaveBeenCalled();
    expect(props.onMoveClip).not.toHaveBeenCalled();
    expect(props.onTrimClip).not.toHaveBeenCalled();
  });

  it("a move with no button held ends the gesture: later moves change nothing", () => {
    const { props, box, scroll, track } = setup();
    press(box, 0, 1);
    expect(props.onSelectClip).toHaveBeenCalledWith(track.id, clip.id);
    move(scroll, 1, 260);
    expect(props.onMoveClip).toHaveBeenCalledTimes(1);
    expect(props.onMoveClip).toHaveBeenLastCalledWith(track.id, clip.id, 3);
    // The release went to a menu: the next move comes with no button.
    move(scroll, 0, 320);
    move(scroll, 1, 380);
    expect(props.onMoveClip).toHaveBeenCalledTimes(1);
  });

  it("a trim ends the same way", () => {
    const { props, container, scroll } = setup();
    press(container.querySelector(".trim-handle.right")!, 0, 1);
    move(scroll, 1, 230);
    move(scroll, 0, 290);
    move(scroll, 1, 350);
    expect(props.onTrimClip).toHaveBeenCalledTimes(1);
    expect(props.onTrimClip).toHaveBeenLastCalledWith(expect.any(String), clip.id, {
      sourceIn: 0,
      sourceOut: 4.5,
      trackStart: 2,
      trackEnd: 6.5,
    });
  });

  it("only a primary click on the ruler seeks", () => {
    const { props, container } = setup();
    const ruler = container.querySelector(".timeline-ruler")!;
    fireEvent.click(ruler, { button: 1, clientX: 120 });
    expect(props.onSeek).not.toHaveBeenCalled();
    fireEvent.click(ruler, { button: 0, clientX: 120 });
    expect(props.onSeek).toHaveBeenCalledWith(2);
  });
});
