import { act, render, screen } from "@testing-library/react";
import { useState } from "react";
import type { VideoProject } from "../types";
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

describe("PreviewPlayer sync", () => {
  // The element as the sync sees it: its time, what it has loaded, and every
  // seek the page makes, recorded.
  interface FakeElement {
    time: number;
    readyState: number;
    seeks: number[];
    // Time that passes on each read of the element's time, as while it plays
    // and the page takes long to draw.
    drift: number;
  }

  function fake(video: HTMLVideoElement, time: number): FakeElement {
    const state: FakeElement = { time, readyState: 4, seeks: [], drift: 0 };
    Object.defineProperty(video, "currentTime", {
      configurable: true,
      get: () => {
        const t = state.time;
        state.time += state.drift;
        return t;
      },
      set: (t: number) => {
        state.seeks.push(t);
        state.time = t;
      },
    });
    Object.defineProperty(video, "readyState", { configurable: true, get: () => state.readyState });
    Object.defineProperty(video, "src", {
      configurable: true,
      get: () => video.getAttribute("src") ?? "",
      set: (url: string) => {
        video.setAttribute("src", url);
        state.readyState = 0; // a new file: nothing of it is there yet
      },
    });
    video.pause = () => undefined;
    return state;
  }

  // The preview with its playhead held the way EditorApp holds it.
  function renderWithPlayhead(project: VideoProject, start: number) {
    let seek: (seconds: number) => void = () => undefined;
    const changes: number[] = [];
    function Holder() {
      const [playhead, setPlayhead] = useState(start);
      seek = setPlayhead;
      return (
        <PreviewPlayer
          project={project}
          playhead={playhead}
          onPlayheadChange={(t) => {
            changes.push(t);
            setPlayhead(t);
          }}
        />
      );
    }
    render(<Holder />);
    const video = document.querySelector("video")!;
    const element = fake(video, video.currentTime);
    return { video, element, changes, seek: (t: number) => act(() => seek(t)) };
  }

  const oneClip = () =>
    makeProject(
      [makeTrack("video", 0, [makeClip({ trackStart: 0, trackEnd: 10, sourceIn: 0, sourceOut: 10 })])],
      [makeAsset({ durationSeconds: 10 })],
    );

  it.each([
    { to: 3.2, seeks: [] as number[], what: "a seek by 0.2 s leaves the element" },
    { to: 3.3, seeks: [3.3], what: "a seek by 0.3 s moves it" },
    { to: 2.55, seeks: [2.55], what: "a seek back by 0.45 s moves it" },
    { to: 3.25, seeks: [] as number[], what: "a seek by exactly 0.25 s leaves it" },
  ])("$what", ({ to, seeks }) => {
    const { element, seek } = renderWithPlayhead(oneClip(), 3);
    expect(element.time).toBe(3);
    seek(to);
    expect(element.seeks.map((t) => Math.round(t * 1000) / 1000)).toEqual(seeks);
  });

  it("a playhead moved by the element's own time update does not seek it, even when it has moved on", () => {
    const { video, element, changes, seek } = renderWithPlayhead(oneClip(), 1);
    element.time = 2;
    // The element plays on 0.4 s while the page draws the new playhead.
    element.drift = 0.4;
    act(() => video.dispatchEvent(new Event("timeupdate")));
    element.drift = 0;
    expect(changes).toEqual([2]);
    expect(element.seeks).toEqual([]);
    // The exemption was for that one change: the user's next seek is made.
    seek(5);
    expect(element.seeks).toEqual([5]);
  });

  it("drops time updates of a file that is not yet in the element", () => {
    const first = makeClip({ trackStart: 0, trackEnd: 4, sourceIn: 0, sourceOut: 4, assetId: "a" });
    const second = makeClip({ trackStart: 4, trackEnd: 8, sourceIn: 20, sourceOut: 24, assetId: "b" });
    const project = makeProject(
      [makeTrack("video", 0, [first, second])],
      [makeAsset({ id: "a", originalPath: "/a.mp4" }), makeAsset({ id: "b", originalPath: "/b.mp4", durationSeconds: 30 })],
    );
    const { video, element, changes, seek } = renderWithPlayhead(project, 1);
    element.readyState = 4;
    seek(5); // into the second clip: its file is loading
    expect(video.getAttribute("src")).toBe("http://files.test/b.mp4");
    expect(element.seeks).toEqual([21]);
    // The old file reports its time once more before the new one is there.
    element.time = 1.5;
    act(() => video.dispatchEvent(new Event("timeupdate")));
    expect(changes).toEqual([]);
    // Once the new file is there, its updates move the playhead.
    element.readyState = 4;
    element.time = 21.5;
    act(() => video.dispatchEvent(new Event("timeupdate")));
    expect(changes).toEqual([5.5]);
  });
});
