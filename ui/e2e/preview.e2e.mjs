import assert from "node:assert/strict";
import { addClip, clipBox, dragBoxAt, importMedia, makeVideo, previewTime } from "./editor-fixtures.mjs";

// The preview playing real files that ffmpeg makes at test time, loaded by
// the page's local-file URL from the loopback file server.

// Seeks by clicking the ruler at the whole pixel nearest to a time; waits
// until the page shows it and answers the time that the click stands for.
async function seek(page, seconds) {
  const rb = await page.locator(".timeline-ruler").boundingBox();
  const x = Math.round(rb.x + seconds * 60);
  const time = (x - rb.x) / 60;
  await page.mouse.click(x, rb.y + rb.height / 2);
  await page.waitForFunction(
    (text) => document.querySelector(".preview-time")?.textContent === text,
    `${time.toFixed(2)}s`,
  );
  // The sync runs in an effect after the render; two frames later it has run.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  return time;
}

const video = (page) => page.locator("video.preview-video");
const videoState = (page) =>
  video(page).evaluate((v) => ({ time: v.currentTime, src: v.src, paused: v.paused, readyState: v.readyState }));

async function waitForFrame(page) {
  await page.waitForFunction(() => {
    const v = document.querySelector("video.preview-video");
    return v && v.readyState >= 2 && !v.seeking;
  });
}

export const tests = [
  {
    name: "a seek beyond 0.25 s moves the element, one within does not; a gap empties the preview",
    async run({ page, host, tmp, shot }) {
      const file = makeVideo(tmp, "seek.mp4", 4);
      await importMedia(page, host, [file]);
      await addClip(page, 0, "Video 1");
      await waitForFrame(page);
      const state = await videoState(page);
      assert.equal(state.src, host.fileBase + file.path.split("/").map(encodeURIComponent).join("/"));
      assert.equal(state.time, 0);

      const cases = [
        { seconds: 1, moves: true, what: "beyond 0.25 s" },
        { seconds: 1.2, moves: false, what: "within 0.25 s" },
        { seconds: 1.5, moves: true, what: "beyond again, measured from the element" },
        { seconds: 2, moves: true, what: "a second seek in a row" },
        { seconds: 2.2, moves: false, what: "a seek by 0.2 s" },
        { seconds: 2.3, moves: true, what: "a seek by 0.3 s from the shown frame" },
      ];
      let shown = 0;
      for (const c of cases) {
        const time = await seek(page, c.seconds);
        if (c.moves) shown = time;
        const state = await videoState(page);
        assert.ok(Math.abs(state.time - shown) < 1e-3, `${c.what}: element at ${state.time}, expected ${shown}`);
      }

      await seek(page, 10);
      await page.getByText("Kein Clip an dieser Position").waitFor();
      assert.equal(await video(page).count(), 0);
      const again = await seek(page, 3);
      await waitForFrame(page);
      const back = await videoState(page);
      assert.ok(Math.abs(back.time - again) < 1e-3, `loaded again at ${again} s, not ${back.time}`);
      await shot("preview-frame");
    },
  },
  {
    name: "playback moves the playhead and plays on into the clip at the end, then stops at a gap",
    timeout: 40000,
    async run({ page, host, tmp, shot }) {
      const a = makeVideo(tmp, "a.mp4", 2);
      const b = makeVideo(tmp, "b.mp4", 2, { hue: 120 });
      const c = makeVideo(tmp, "c.mp4", 2, { hue: 240 });
      await importMedia(page, host, [a, b, c]);
      for (const i of [0, 1, 2]) await addClip(page, i, "Video 1");
      // A gap of one second before the third clip.
      await dragBoxAt(page, clipBox(page, 0, 2), 40, 60);
      await waitForFrame(page);
      await seek(page, 1);

      await page.getByRole("button", { name: "▶ Play" }).click();
      await page.getByRole("button", { name: "⏸ Pause" }).waitFor();
      // The playhead follows the element, and the line follows the playhead.
      await page.waitForFunction(() => parseFloat(document.querySelector(".preview-time").textContent) > 1.3);
      const lineLeft = await page.locator(".playhead").evaluate((el) => parseFloat(el.style.left));
      assert.ok(lineLeft > 1.3 * 60, `the playhead line at ${lineLeft} px`);

      // Into b, which starts where a ends: loaded and playing, still "Pause".
      const bUrlEnd = "/b.mp4";
      await page.waitForFunction(
        (end) => {
          const v = document.querySelector("video.preview-video");
          return v && v.src.endsWith(end) && !v.paused && v.currentTime > 0.2;
        },
        bUrlEnd,
        { timeout: 10000 },
      );
      assert.ok(await page.getByRole("button", { name: "⏸ Pause" }).isVisible());
      const aEnd = a.durationSeconds;
      const during = parseFloat(await previewTime(page));
      assert.ok(during > aEnd, `playhead ${during} is past the end of a (${aEnd})`);
      await shot("preview-playing");

      // At b's end the next clip lies a second later: playback stops.
      await page.getByRole("button", { name: "▶ Play" }).waitFor({ timeout: 10000 });
      const stopped = await videoState(page);
      assert.ok(stopped.src.endsWith(bUrlEnd), "the clip after the gap is not loaded");
      assert.ok(stopped.paused);
      const at = parseFloat(await previewTime(page));
      const bEnd = aEnd + b.durationSeconds;
      assert.ok(at >= bEnd - 0.5 && at < bEnd, `stopped at ${at}, b ends at ${bEnd}`);
    },
  },
  {
    name: "a clip beginning on a higher video track during playback takes over, and the lower one resumes after it",
    timeout: 40000,
    async run({ page, host, tmp }) {
      const low = makeVideo(tmp, "low.mp4", 4);
      const high = makeVideo(tmp, "high.mp4", 1, { hue: 200 });
      await importMedia(page, host, [low, high]);
      await page.getByRole("button", { name: "+ Video-Spur" }).click();
      await addClip(page, 0, "Video 1");
      await addClip(page, 1, "Video 2");
      await dragBoxAt(page, clipBox(page, 2, 0), 20, 90); // Video 2: 1.5 s to about 2.5 s
      await seek(page, 1);
      await page.getByRole("button", { name: "▶ Play" }).click();

      const playing = (end) =>
        page.waitForFunction(
          (e) => {
            const v = document.querySelector("video.preview-video");
            return v && v.src.endsWith(e) && !v.paused && v.currentTime > 0;
          },
          end,
          { timeout: 10000 },
        );
      await playing("/high.mp4");
      const atHigh = parseFloat(await previewTime(page));
      assert.ok(atHigh >= 1.5, `the higher clip shows from 1.5 s, here at ${atHigh}`);

      await playing("/low.mp4");
      const resumed = await videoState(page);
      const at = parseFloat(await previewTime(page));
      const highEnd = 1.5 + high.durationSeconds;
      assert.ok(at > highEnd, `the lower clip resumes after ${highEnd}, here at ${at}`);
      // The lower clip's file time matches the timeline: it starts at 0 at 0 s.
      assert.ok(Math.abs(resumed.time - at) < 0.3, `file time ${resumed.time} for timeline time ${at}`);
      await page.getByRole("button", { name: "⏸ Pause" }).click();
      await page.getByRole("button", { name: "▶ Play" }).waitFor();
      assert.ok((await videoState(page)).paused);
    },
  },
];
