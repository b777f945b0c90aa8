import { render, screen } from "@testing-library/react";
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
