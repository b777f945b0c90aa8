import { describe, expect, it } from "vitest";
import { failureSummary } from "./errorText";

describe("failureSummary", () => {
  it.each([
    ["a text of one line is its own summary", "invalid project JSON: expected a number at line 1 column 420", null],
    [
      "the cause after the stream details",
      "ffmpeg exited with code 1: bps=N/A\n  Duration: N/A, start: 0.000000\n  Stream #0:0: Video: rawvideo, rgb24, 64x36\n/ro/out.mp4: Read-only file system\n",
      "/ro/out.mp4: Read-only file system",
    ],
    [
      "the last three messages of a failed filter graph",
      "ffmpeg exited with code 1: \n  Stream #0:0: Video\n[Parsed_scale_0 @ 0x55] Invalid size 'foo'\n[AVFilterGraph @ 0x55] Error initializing filter 'scale' with args 'foo'\nError initializing complex filters.\nInvalid argument\n",
      "[AVFilterGraph @ 0x55] Error initializing filter 'scale' with args 'foo'\nError initializing complex filters.\nInvalid argument",
    ],
    [
      "an indented last line is still shown, with no more",
      "ffmpeg exited with code 1: one\ntwo\n    indented cause",
      "    indented cause",
    ],
    [
      "blank lines and line ends with carriage returns are left out",
      "ffmpeg exited with code 1: frame=1\r\n\r\nfirst\r\n\r\nCould not write header: No space left on device\r\n\r\nConversion failed!\r\n",
      "first\nCould not write header: No space left on device\nConversion failed!",
    ],
    ["a text of as many lines as a summary is shown once", "ffmpeg exited with code 1: a\nb\nc", null],
  ])("%s", (_what, text, summary) => {
    expect(failureSummary(text)).toBe(summary);
  });
});
