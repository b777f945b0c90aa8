import type { ClipTimes } from "../types";
import {
  clipBoxWidthPx,
  movedStart,
  pixelsToSeconds,
  timelineLengthSeconds,
  trimLeft,
  trimRight,
} from "./timelineGeometry";
import { makeClip, makeProject, makeTrack } from "./testFixtures";

function expectTimes(actual: ClipTimes, expected: ClipTimes) {
  for (const key of ["sourceIn", "sourceOut", "trackStart", "trackEnd"] as const) {
    expect(actual[key], key).toBeCloseTo(expected[key], 9);
  }
}

describe("timeline length and boxes", () => {
  it("is at least 30 s and follows the latest clip end on any track", () => {
    expect(timelineLengthSeconds(makeProject([makeTrack("video", 0, [])]))).toBe(30);
    const project = makeProject([
      makeTrack("video", 0, [makeClip({ trackStart: 0, trackEnd: 12 })]),
      makeTrack("audio", 0, [makeClip({ trackStart: 40, trackEnd: 45 }), makeClip({ trackStart: 1, trackEnd: 2 })]),
    ]);
    expect(timelineLengthSeconds(project)).toBe(45);
  });

  it("draws a clip 60 px per second but at least 6 px wide", () => {
    expect(clipBoxWidthPx(makeClip({ trackStart: 1, trackEnd: 3.5 }))).toBe(150);
    expect(clipBoxWidthPx(makeClip({ trackStart: 1, trackEnd: 1.05 }))).toBe(6);
    expect(clipBoxWidthPx(makeClip({ trackStart: 1, trackEnd: 1 }))).toBe(6);
  });
});

describe("move", () => {
  const cases = [
    { name: "right by 90 px", originStart: 4, dxPx: 90, expected: 5.5 },
    { name: "left by 600 px stops at 0", originStart: 4, dxPx: -600, expected: 0 },
    { name: "no movement", originStart: 4, dxPx: 0, expected: 4 },
  ];
  for (const c of cases) {
    it(c.name, () => expect(movedStart(c.originStart, pixelsToSeconds(c.dxPx))).toBeCloseTo(c.expected, 9));
  }
});

describe("trim-left", () => {
  const atZero = { trackStart: 0, trackEnd: 8, sourceIn: 2, sourceOut: 10 };
  const inside = { trackStart: 5, trackEnd: 11, sourceIn: 2, sourceOut: 8 };
  const cases: Array<{ name: string; clip: ClipTimes; dxPx: number; expected: ClipTimes }> = [
    { name: "at time 0, to the left: nothing changes", clip: atZero, dxPx: -120, expected: atZero },
    { name: "at time 0, 60 px right", clip: atZero, dxPx: 60, expected: { ...atZero, sourceIn: 3, trackStart: 1 } },
    { name: "far right: keeps 0.1 s", clip: inside, dxPx: 6000, expected: { ...inside, sourceIn: 7.9, trackStart: 10.9 } },
    { name: "180 px left: stops at the file's start", clip: inside, dxPx: -180, expected: { ...inside, sourceIn: 0, trackStart: 3 } },
    {
      name: "stops at time 0 before the file's start",
      clip: { trackStart: 1, trackEnd: 5, sourceIn: 3, sourceOut: 7 },
      dxPx: -600,
      expected: { trackStart: 0, trackEnd: 5, sourceIn: 2, sourceOut: 7 },
    },
  ];
  for (const c of cases) {
    it(c.name, () => {
      const result = trimLeft(c.clip, pixelsToSeconds(c.dxPx));
      expectTimes(result, c.expected);
      expect(result.trackEnd - result.trackStart).toBeCloseTo(result.sourceOut - result.sourceIn, 9);
    });
  }
});

describe("trim-right", () => {
  const clip = { trackStart: 3, trackEnd: 11, sourceIn: 0, sourceOut: 8 };
  const cases: Array<{ name: string; clip: ClipTimes; dxPx: number; limit: number; expected: ClipTimes }> = [
    { name: "300 px right stops at the file's end", clip, dxPx: 300, limit: 10, expected: { ...clip, sourceOut: 10, trackEnd: 13 } },
    { name: "60 px left", clip, dxPx: -60, limit: 10, expected: { ...clip, sourceOut: 7, trackEnd: 10 } },
    { name: "far left: keeps 0.1 s", clip, dxPx: -6000, limit: 10, expected: { ...clip, sourceOut: 0.1, trackEnd: 3.1 } },
    {
      name: "the minimum length wins over the limit",
      clip: { trackStart: 0, trackEnd: 0, sourceIn: 0, sourceOut: 0 },
      dxPx: 60,
      limit: 0,
      expected: { trackStart: 0, trackEnd: 0.1, sourceIn: 0, sourceOut: 0.1 },
    },
  ];
  for (const c of cases) {
    it(c.name, () => {
      const result = trimRight(c.clip, pixelsToSeconds(c.dxPx), c.limit);
      expectTimes(result, c.expected);
      expect(result.trackEnd - result.trackStart).toBeCloseTo(result.sourceOut - result.sourceIn, 9);
    });
  }
});
