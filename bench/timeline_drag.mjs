// Timeline drag latency in the real browser: the built page (ui/dist) in
// Debian's chromium with a fake host, a project of 1,000 clips on 20 tracks
// made through the page's own buttons, and one clip dragged with 200 real
// pointer moves. For each move it measures the time from the pointer event
// to the end of the next painted frame that shows the clip at its new place,
// and prints the median and the 95th percentile, with the part spent in the
// page's own handlers (the store and React's rendering).
//
//   node bench/timeline_drag.mjs        (after `make build`; run by `make bench`)
//   BENCH_TRACE=1 node bench/timeline_drag.mjs   also prints the browser's
//                                       busiest trace events per move

import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const uiDir = resolve(here, "..", "ui");
const distDir = join(uiDir, "dist");
const { chromium } = createRequire(join(uiDir, "package.json"))("playwright-core");
const { attachFakeHost, contentType } = await import(join(uiDir, "e2e", "fake-host.mjs"));
const { CHROMIUM_FLAGS, CHROMIUM_PATH } = await import(join(uiDir, "e2e", "chromium.mjs"));
const { importMedia, readProject } = await import(join(uiDir, "e2e", "editor-fixtures.mjs"));

const TRACKS_PER_KIND = 10;
const CLIPS = 1000;
const MOVES = 200;
const GOAL_MEDIAN_MS = 8;

function servePage() {
  const server = createServer((req, res) => {
    const pathname = decodeURIComponent(new URL(req.url, "http://127.0.0.1").pathname);
    const path = resolve(distDir, "." + (pathname === "/" ? "/index.html" : pathname));
    if (!path.startsWith(distDir + sep) || !existsSync(path)) {
      res.writeHead(404);
      return res.end();
    }
    res.writeHead(200, { "Content-Type": contentType(path) });
    res.end(readFileSync(path));
  });
  return new Promise((r) => server.listen(0, "127.0.0.1", () => r(server)));
}

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

async function buildProject(page, host) {
  // Five assets of 2 s; none is ever loaded by the preview (the playhead
  // stays at 0, where the files' paths lead nowhere).
  const assets = Array.from({ length: 5 }, (_, i) => ({ path: `/bench/asset-${i}.mp4`, durationSeconds: 2 }));
  await importMedia(page, host, assets);
  for (let i = 1; i < TRACKS_PER_KIND; i++) {
    await page.getByRole("button", { name: "+ Video-Spur" }).click();
    await page.getByRole("button", { name: "+ Audio-Spur" }).click();
  }
  // The media library's add buttons, clicked round-robin over the tracks.
  const placed = await page.evaluate((clips) => {
    const items = [...document.querySelectorAll(".media-item")];
    const buttonsOf = (item) => [...item.querySelectorAll(".media-item-actions button")];
    const tracks = buttonsOf(items[0]).length;
    for (let n = 0; n < clips; n++) buttonsOf(items[n % items.length])[n % tracks].click();
    return tracks;
  }, CLIPS);
  const project = await readProject(page, host);
  const clips = project.tracks.reduce((n, t) => n + t.clips.length, 0);
  if (clips !== CLIPS || project.tracks.length !== placed) throw new Error(`made ${clips} clips on ${project.tracks.length} tracks`);
  return placed;
}

async function measureDrag(page) {
  // The third clip of the first row lies in view; it is pressed in its middle.
  const box = page.locator(".timeline-track").first().locator(".timeline-clip").nth(2);
  const bb = await box.boundingBox();
  const x0 = bb.x + bb.width / 2;
  const y = bb.y + bb.height / 2;

  await page.evaluate(() => {
    const clip = document.querySelectorAll(".timeline-track")[0].querySelectorAll(".timeline-clip")[2];
    window.__samples = [];
    // Runs before the page's own handlers. After the frame's rendering, a
    // message posted from requestAnimationFrame is delivered: that is when the
    // frame has been painted.
    window.addEventListener(
      "pointermove",
      (event) => {
        if (event.buttons === 0) return;
        const dispatched = performance.now();
        const before = clip.style.left;
        let handled = 0;
        window.addEventListener("pointermove", () => (handled = performance.now()), { once: true });
        requestAnimationFrame(() => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => {
            window.__samples.push({
              fromDispatch: performance.now() - dispatched,
              fromInput: performance.now() - event.timeStamp,
              handler: handled - dispatched,
              moved: clip.style.left !== before,
            });
          };
          channel.port2.postMessage(null);
        });
      },
      { capture: true },
    );
  });

  await page.mouse.move(x0, y);
  await page.mouse.down();
  for (let i = 1; i <= MOVES; i++) {
    // Back and forth over 150 px in 3 px steps: every move changes the clip.
    const phase = i % 100;
    const dx = 3 * (phase <= 50 ? phase : 100 - phase) + 1;
    await page.mouse.move(x0 + dx, y);
    await page.waitForFunction((n) => window.__samples.length >= n, i, { polling: "raf" });
  }
  await page.mouse.up();
  return page.evaluate(() => window.__samples);
}

async function main() {
  if (!existsSync(join(distDir, "index.html"))) {
    console.error("timeline_drag: ui/dist is missing; run `make build` first");
    process.exit(1);
  }
  const server = await servePage();
  const profile = mkdtempSync(join(tmpdir(), "tavelmoor-bench-profile-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM_PATH,
    headless: false, // --headless is among the flags
    args: CHROMIUM_FLAGS,
    viewport: { width: 1440, height: 900 },
  });
  try {
    const page = await context.newPage();
    page.setDefaultTimeout(60000);
    const host = await attachFakeHost(page, "http://127.0.0.1:9/files");
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await page.locator(".editor-app").waitFor();
    const tracks = await buildProject(page, host);
    let cdp;
    const events = [];
    if (process.env.BENCH_TRACE) {
      cdp = await context.newCDPSession(page);
      cdp.on("Tracing.dataCollected", (e) => events.push(...e.value));
      await cdp.send("Tracing.start", { categories: "devtools.timeline,blink,cc,disabled-by-default-devtools.timeline", transferMode: "ReportEvents" });
    }
    const drawn = await page.locator(".timeline-clip").count();
    const samples = await measureDrag(page);
    if (cdp) {
      const done = new Promise((r) => cdp.once("Tracing.tracingComplete", r));
      await cdp.send("Tracing.end");
      await done;
      const totals = new Map();
      for (const e of events) if (e.ph === "X" && e.dur) totals.set(e.name, (totals.get(e.name) ?? 0) + e.dur / 1000);
      const top = [...totals].sort((a, b) => b[1] - a[1]).slice(0, 40);
      for (const [n, ms] of top) console.log((ms / MOVES).toFixed(2).padStart(8), "ms/move", n);
    }
    const unmoved = samples.filter((s) => !s.moved).length;
    const stats = (key) => {
      const sorted = samples.map((s) => s[key]).sort((a, b) => a - b);
      return { median: percentile(sorted, 50), p95: percentile(sorted, 95) };
    };
    const dispatch = stats("fromDispatch");
    const input = stats("fromInput");
    const handler = stats("handler");
    console.log(`timeline drag: ${CLIPS} clips on ${tracks} tracks (${drawn} boxes in and near the view), ${samples.length} pointer moves`);
    console.log(`  pointer event dispatched -> frame painted: median ${dispatch.median.toFixed(2)} ms, p95 ${dispatch.p95.toFixed(2)} ms`);
    console.log(`    of which the page's handlers: median ${handler.median.toFixed(2)} ms, p95 ${handler.p95.toFixed(2)} ms`);
    console.log(`  input received by browser -> frame painted: median ${input.median.toFixed(2)} ms, p95 ${input.p95.toFixed(2)} ms`);
    if (unmoved) console.log(`  ${unmoved} frames painted before the clip moved`);
    // A figure, not a test: a busy machine misses the goal without a fault.
    const ok = dispatch.median < GOAL_MEDIAN_MS && unmoved === 0;
    console.log(`  goal: median under ${GOAL_MEDIAN_MS} ms -> ${ok ? "met" : "not met"}`);
  } finally {
    await context.close();
    server.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

await main();
