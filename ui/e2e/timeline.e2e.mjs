import assert from "node:assert/strict";
import { addClip, clipBox, clipGeometry, dragBoxAt, importMedia, readProject } from "./editor-fixtures.mjs";

// Gestures on the timeline with real mouse presses, moves and releases. The
// media files are never played here, so they need not exist.
const FOUR = { path: "/media/four.mp4", durationSeconds: 4 };
const SIX = { path: "/media/six.mp4", durationSeconds: 6 };
const TEN = { path: "/media/ten.mp4", durationSeconds: 10 };

const near = (actual, expected, what, tolerance = 1e-6) =>
  assert.ok(Math.abs(actual - expected) <= tolerance, `${what}: ${actual} is not ${expected}`);

function assertGeometry(g, { start, end }, what) {
  near(g.start, start, `${what} start`, 1e-3);
  near(g.end, end, `${what} end`, 1e-3);
}

async function clipOf(page, host, trackIndex, clipIndex) {
  return (await readProject(page, host)).tracks[trackIndex].clips[clipIndex];
}

function assertClip(clip, expected, what) {
  for (const key of Object.keys(expected)) near(clip[key], expected[key], `${what} ${key}`, 1e-9);
}

export const tests = [
  {
    name: "a move follows the pointer outside the panel, stops at 0, ignores vertical movement and ends at the release",
    async run({ page, host, shot }) {
      await importMedia(page, host, [FOUR, TEN]);
      await addClip(page, 0, "Video 1");
      await addClip(page, 1, "Video 1");
      const a = clipBox(page, 0, 0);
      const b = clipBox(page, 0, 1);
      assertGeometry(await clipGeometry(b), { start: 4, end: 14 }, "b placed");

      // 90 px right, with the pointer wandering down over the other rows.
      await dragBoxAt(page, b, 50, 90, { dy: 120 });
      assertGeometry(await clipGeometry(b), { start: 5.5, end: 15.5 }, "b moved right");
      assert.ok((await clipGeometry(b)).selected, "the pressed clip is selected");
      await shot("timeline-move");

      // 600 px left: the pointer ends over the media library, the clip at 0.
      await dragBoxAt(page, b, 50, -600, { steps: 12 });
      assertGeometry(await clipGeometry(b), { start: 0, end: 10 }, "b at 0");
      assertGeometry(await clipGeometry(a), { start: 0, end: 4 }, "a stays");

      // After the release, moving the pointer changes nothing.
      const bb = await b.boundingBox();
      await page.mouse.move(bb.x + 300, bb.y + 10, { steps: 3 });
      assertGeometry(await clipGeometry(b), { start: 0, end: 10 }, "b after release");

      // Where the boxes overlap, the later one in the list takes the press;
      // a press and release without movement selects and moves nothing.
      const ab = await a.boundingBox();
      await page.mouse.click(ab.x + ab.width / 2, ab.y + ab.height / 2);
      assert.deepEqual(
        [(await clipGeometry(a)).selected, (await clipGeometry(b)).selected],
        [false, true],
      );
      assertGeometry(await clipGeometry(b), { start: 0, end: 10 }, "b after a click");
      const clip = await clipOf(page, host, 0, 1);
      assertClip(clip, { trackStart: 0, trackEnd: 10, sourceIn: 0, sourceOut: 10 }, "b");
    },
  },
  {
    name: "a left trim keeps its right edge and stops at 0.1 s, the file's start and time 0",
    async run({ page, host }) {
      await importMedia(page, host, [TEN]);
      await addClip(page, 0, "Video 1");
      const box = clipBox(page, 0, 0);
      await dragBoxAt(page, box, 2, 120); // in 2, start 2
      await dragBoxAt(page, box, 100, -120); // move to 0
      assertGeometry(await clipGeometry(box), { start: 0, end: 8 }, "moved to 0");
      // At time 0 with in-point 2: to the left nothing changes.
      await dragBoxAt(page, box, 2, -120);
      assertGeometry(await clipGeometry(box), { start: 0, end: 8 }, "left at time 0");
      await dragBoxAt(page, box, 2, 60);
      assertClip(await clipOf(page, host, 0, 0), { trackStart: 1, trackEnd: 8, sourceIn: 3, sourceOut: 10 }, "60 px right");

      // Arrange trackStart 5, in 2, out 8, end 11.
      await dragBoxAt(page, box, -2, -120); // out 8, end 6
      await dragBoxAt(page, box, 2, -60); // in 2, start 0
      await dragBoxAt(page, box, 100, 300); // start 5
      assertClip(await clipOf(page, host, 0, 0), { trackStart: 5, trackEnd: 11, sourceIn: 2, sourceOut: 8 }, "arranged");

      await dragBoxAt(page, box, 2, -180);
      assertClip(await clipOf(page, host, 0, 0), { trackStart: 3, trackEnd: 11, sourceIn: 0, sourceOut: 8 }, "180 px left");
      await dragBoxAt(page, box, 2, 700, { steps: 10 });
      assertClip(await clipOf(page, host, 0, 0), { trackStart: 10.9, trackEnd: 11, sourceIn: 7.9, sourceOut: 8 }, "far right");
      const g = await clipGeometry(box);
      near(g.width, 6, "a 0.1 s clip is 6 px wide");

      // A box of 8 px or less is all right handle: a press anywhere trims the end.
      await dragBoxAt(page, box, 1, 60);
      assertClip(await clipOf(page, host, 0, 0), { trackStart: 10.9, trackEnd: 12, sourceIn: 7.9, sourceOut: 9 }, "narrow box");
    },
  },
  {
    name: "a right trim stops at the file's end; a 16 px box is two handles and no move",
    async run({ page, host }) {
      await importMedia(page, host, [TEN]);
      await addClip(page, 0, "Video 1");
      const box = clipBox(page, 0, 0);
      await dragBoxAt(page, box, -2, -120);
      assertGeometry(await clipGeometry(box), { start: 0, end: 8 }, "out 8");
      await dragBoxAt(page, box, -2, 300);
      assertClip(await clipOf(page, host, 0, 0), { trackStart: 0, trackEnd: 10, sourceIn: 0, sourceOut: 10 }, "300 px right");

      await dragBoxAt(page, box, -2, -584);
      near((await clipGeometry(box)).width, 16, "trimmed to 16 px", 1e-6);
      // Within the last 8 px: the right handle.
      await dragBoxAt(page, box, 12, 30);
      let g = await clipGeometry(box);
      near(g.left, 0, "right trim keeps the left edge");
      near(g.width, 46, "right trim widens");
      await dragBoxAt(page, box, -4, -30);
      near((await clipGeometry(box)).width, 16, "back to 16 px", 1e-6);
      // Before that: the left handle; the right edge stays, nothing moves.
      await dragBoxAt(page, box, 4, 4);
      g = await clipGeometry(box);
      near(g.left, 4, "left trim moves the left edge", 1e-6);
      near(g.left + g.width, 16, "left trim keeps the right edge", 1e-6);
    },
  },
  {
    name: "a press on a handle trims and leaves the selection alone",
    async run({ page, host }) {
      await importMedia(page, host, [FOUR, SIX]);
      await addClip(page, 0, "Video 1");
      await addClip(page, 1, "Video 1");
      const a = clipBox(page, 0, 0);
      const b = clipBox(page, 0, 1);
      const ab = await a.boundingBox();
      await page.mouse.click(ab.x + ab.width / 2, ab.y + ab.height / 2);
      assert.ok((await clipGeometry(a)).selected);
      await dragBoxAt(page, b, -2, -60);
      await dragBoxAt(page, b, 2, 30);
      assertGeometry(await clipGeometry(b), { start: 4.5, end: 9 }, "b trimmed at both ends");
      assert.deepEqual([(await clipGeometry(a)).selected, (await clipGeometry(b)).selected], [true, false]);
      await page.getByRole("button", { name: "Clip löschen" }).waitFor();
    },
  },
  {
    name: "a click on the ruler seeks whatever the scroll; tracks are added at the bottom and muted",
    async run({ page, host, shot }) {
      await importMedia(page, host, [{ path: "/media/long.mp4", durationSeconds: 100 }]);
      await addClip(page, 0, "Video 1");
      const box = clipBox(page, 0, 0);
      await page.mouse.click((await box.boundingBox()).x + 40, (await box.boundingBox()).y + 10);
      const ruler = page.locator(".timeline-ruler");
      assert.equal(await ruler.evaluate((el) => el.style.width), "6000px");

      let rb = await ruler.boundingBox();
      await page.mouse.click(rb.x, rb.y + rb.height / 2);
      assert.equal(await page.locator(".preview-time").textContent(), "0.00s");

      await page.getByRole("button", { name: "+ Video-Spur" }).click();
      await page.locator(".timeline-scroll").evaluate((el) => {
        el.scrollLeft = 1200;
      });
      rb = await ruler.boundingBox();
      near(rb.x, (await page.locator(".track-lane").first().boundingBox()).x, "ruler and lanes share the origin", 0.01);
      // A whole pixel about 25 s right of the origin, which lies 1200 px left
      // of the panel now.
      const x = Math.round(rb.x + 1500);
      await page.mouse.click(x, rb.y + rb.height / 2);
      const seconds = (x - rb.x) / 60;
      assert.equal(await page.locator(".preview-time").textContent(), `${seconds.toFixed(2)}s`);
      const line = await page.locator(".playhead").boundingBox();
      for (const lane of await page.locator(".track-lane").all()) {
        const lb = await lane.boundingBox();
        near(line.x, lb.x + seconds * 60, "the playhead line crosses every lane at the time", 0.01);
        assert.ok(line.y + line.height >= lb.y + lb.height, "the line reaches down across the lane");
      }
      assert.ok((await clipGeometry(box)).selected, "seeking leaves the selection");
      assertGeometry(await clipGeometry(box), { start: 0, end: 100 }, "seeking leaves the clip");

      const labels = await page.locator(".track-label span").allTextContents();
      assert.deepEqual(labels, ["Video 1", "Audio 1", "Video 2"]);
      const mute = page.locator(".timeline-track").nth(1).locator(".track-label button");
      assert.equal(await mute.textContent(), "🔊");
      await mute.click();
      assert.equal(await mute.textContent(), "🔇");
      await shot("timeline-scrolled");
    },
  },
  {
    name: "clips far along draw when scrolled to; a dragged clip follows the pointer while the view scrolls away",
    async run({ page, host }) {
      await importMedia(page, host, [{ path: "/media/two.mp4", durationSeconds: 2 }]);
      // 60 clips of 2 s on Video 1: 0 to 120 s.
      await page.evaluate(() => {
        const button = [...document.querySelectorAll(".media-item button")].find((b) => b.textContent === "+ Video 1");
        for (let i = 0; i < 60; i++) button.click();
      });
      const scroll = page.locator(".timeline-scroll");
      const lastBox = page.locator('.timeline-clip[style*="left: 7080px"]');
      await scroll.evaluate((el) => {
        el.scrollLeft = el.scrollWidth;
      });
      await lastBox.waitFor();
      assertGeometry(await clipGeometry(lastBox), { start: 118, end: 120 }, "the last clip");

      // Press the clip at 2 s, scroll to the end while the button is held, move.
      await scroll.evaluate((el) => {
        el.scrollLeft = 0;
      });
      const second = page.locator('.timeline-clip[style*="left: 120px"]');
      const bb = await second.boundingBox();
      await page.mouse.move(bb.x + 60, bb.y + 10);
      await page.mouse.down();
      await scroll.evaluate((el) => {
        el.scrollLeft = el.scrollWidth;
      });
      // Up over the preview: only the captured pointer reaches the timeline.
      const preview = await page.locator(".preview-video-wrap").boundingBox();
      await page.mouse.move(bb.x + 120, preview.y + 50, { steps: 4 });
      await page.mouse.up();
      await page.mouse.move(bb.x + 300, bb.y + 10, { steps: 2 });
      const project = await readProject(page, host);
      assertClip(project.tracks[0].clips[1], { trackStart: 3, trackEnd: 5 }, "the dragged clip");
    },
  },
  {
    name: "only the primary button grabs a clip, and a move with no button held ends the gesture",
    async run({ page, host, context }) {
      await importMedia(page, host, [TEN]);
      await addClip(page, 0, "Video 1");
      const box = clipBox(page, 0, 0);
      const bb = await box.boundingBox();
      const y = bb.y + bb.height / 2;

      for (const button of ["right", "middle"]) {
        await page.mouse.move(bb.x + 100, y);
        await page.mouse.down({ button });
        await page.mouse.move(bb.x + 220, y, { steps: 4 });
        await page.mouse.up({ button });
        assertGeometry(await clipGeometry(box), { start: 0, end: 10 }, `after a ${button}-button drag`);
        assert.equal((await clipGeometry(box)).selected, false, `a ${button} press selected the clip`);
      }

      // A press and a first move, then moves that report no button held, as
      // when a menu took the release: the clip stays where it was left.
      const cdp = await context.newCDPSession(page);
      const mouse = (type, x, extra) => cdp.send("Input.dispatchMouseEvent", { type, x, y, ...extra });
      await mouse("mousePressed", bb.x + 100, { button: "left", buttons: 1, clickCount: 1 });
      await mouse("mouseMoved", bb.x + 160, { button: "left", buttons: 1 });
      assertGeometry(await clipGeometry(box), { start: 1, end: 11 }, "the first move");
      await mouse("mouseMoved", bb.x + 220, { button: "none", buttons: 0 });
      await mouse("mouseMoved", bb.x + 280, { button: "left", buttons: 1 });
      await mouse("mouseReleased", bb.x + 280, { button: "left", buttons: 0, clickCount: 1 });
      assertGeometry(await clipGeometry(box), { start: 1, end: 11 }, "after the move without a button");
      await cdp.detach();
    },
  },
];
