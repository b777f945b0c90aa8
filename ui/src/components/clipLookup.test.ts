import { activeVideoClipAt, fileTimeAt, findAsset, timelineTimeAt } from "./clipLookup";
import { makeAsset, makeClip, makeProject, makeTrack } from "./testFixtures";

describe("activeVideoClipAt", () => {
  const low = makeClip({ trackStart: 0, trackEnd: 10 });
  const high = makeClip({ trackStart: 4, trackEnd: 6 });
  const first = makeClip({ trackStart: 20, trackEnd: 30 });
  const overlapping = makeClip({ trackStart: 22, trackEnd: 28 });
  const next = makeClip({ trackStart: 30, trackEnd: 32 });
  const audio = makeClip({ trackStart: 40, trackEnd: 50 });
  // List order is not stacking order: the index-1 track comes first here, the
  // audio track lies between, and the muted flag plays no part.
  const project = makeProject([
    makeTrack("video", 1, [high], { muted: true }),
    makeTrack("audio", 0, [audio]),
    makeTrack("video", 0, [low, first, overlapping, next]),
  ]);

  const cases: Array<{ name: string; time: number; expected: typeof low | undefined }> = [
    { name: "both video tracks have a clip: the higher index wins", time: 5, expected: high },
    { name: "only the lower track has a clip", time: 7, expected: low },
    { name: "a clip covers its start", time: 4, expected: high },
    { name: "a clip does not cover its end", time: 6, expected: low },
    { name: "overlapping clips of one track: the earlier in the list", time: 25, expected: first },
    { name: "where one clip ends the next begins", time: 30, expected: next },
    { name: "a gap", time: 15, expected: undefined },
    { name: "audio clips are never shown", time: 45, expected: undefined },
    { name: "before time 0", time: -1, expected: undefined },
  ];
  for (const c of cases) {
    it(c.name, () => {
      expect(activeVideoClipAt(project, c.time)).toBe(c.expected);
    });
  }

  it("finds nothing without video tracks", () => {
    expect(activeVideoClipAt(makeProject([makeTrack("audio", 0, [audio])]), 45)).toBeUndefined();
  });
});

describe("clip time mapping", () => {
  it("maps timeline time to file time and back", () => {
    const clip = makeClip({ trackStart: 10, trackEnd: 15, sourceIn: 2, sourceOut: 7 });
    expect(fileTimeAt(clip, 12.5)).toBe(4.5);
    expect(timelineTimeAt(clip, 4.5)).toBe(12.5);
  });
});

describe("findAsset", () => {
  it("returns the first asset with the id, or nothing", () => {
    const a = makeAsset({ id: "a", fileName: "first.mp4" });
    const twin = makeAsset({ id: "a", fileName: "second.mp4" });
    const project = makeProject([], [makeAsset({ id: "b" }), a, twin]);
    expect(findAsset(project, "a")).toBe(a);
    expect(findAsset(project, "missing")).toBeUndefined();
  });
});
