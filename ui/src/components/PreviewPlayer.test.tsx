import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { PreviewPlayer } from "./PreviewPlayer";
import { makeAsset, makeClip, makeProject, makeTrack } from "./testFixtures";

vi.mock("../host", () => ({ localFileUrl: (path: string) => `http://files.test${path}` }));

describe("PreviewPlayer", () => {
  it("shows the empty message and 0.00s at the start; Play without a clip changes only the caption", async () => {
    const user = userEvent.setup();
    const onPlayheadChange = vi.fn();
    render(<PreviewPlayer project={makeProject([makeTrack("video", 0, [])])} playhead={0} onPlayheadChange={onPlayheadChange} />);
    expect(screen.getByText("Kein Clip an dieser Position").className).toBe("preview-empty");
    expect(screen.getByText("0.00s").className).toBe("preview-time");
    await user.click(screen.getByRole("button", { name: "▶ Play" }));
    expect(screen.getByRole("button", { name: "⏸ Pause" })).toBeTruthy();
    expect(document.querySelector("video")).toBeNull();
    expect(onPlayheadChange).not.toHaveBeenCalled();
  });

  it("loads the active clip's file at the matching file time", () => {
    const clip = makeClip({ trackStart: 10, trackEnd: 15, sourceIn: 2, sourceOut: 7 });
    const project = makeProject([makeTrack("video", 0, [clip])], [makeAsset({ originalPath: "/media/a b.mp4" })]);
    render(<PreviewPlayer project={project} playhead={12.5} onPlayheadChange={() => undefined} />);
    const video = document.querySelector("video")!;
    expect(video.className).toBe("preview-video");
    expect(video.src).toBe("http://files.test/media/a%20b.mp4");
    expect(video.currentTime).toBe(4.5);
    expect(video.controls).toBe(false);
    expect(video.muted).toBe(false);
    expect(screen.getByText("12.50s")).toBeTruthy();
  });

  it("shows an empty element for an asset without a path", () => {
    const clip = makeClip({ trackStart: 0, trackEnd: 5 });
    const project = makeProject([makeTrack("video", 0, [clip])], [makeAsset({ originalPath: null })]);
    render(<PreviewPlayer project={project} playhead={1} onPlayheadChange={() => undefined} />);
    expect(document.querySelector("video")!.hasAttribute("src")).toBe(false);
    expect(screen.queryByText("Kein Clip an dieser Position")).toBeNull();
  });
});
