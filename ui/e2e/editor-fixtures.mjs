// Helpers for browser tests that arrange clips through the real page: media
// made with ffmpeg, imports answered by the fake host, clips placed with the
// media library's buttons, and the clip boxes' geometry read back.

import { execFileSync } from "node:child_process";
import { join } from "node:path";

export const PX_PER_SECOND = 60;

// An H.264/AAC MP4 of a test picture and a tone; returns its path and its
// duration as ffprobe reads it.
export function makeVideo(dir, name, seconds, { size = "320x240", hue = 0 } = {}) {
  const path = join(dir, name);
  execFileSync("ffmpeg", [
    "-v", "error", "-y",
    "-f", "lavfi", "-i", `testsrc2=size=${size}:rate=30,hue=h=${hue}`,
    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100",
    "-t", String(seconds),
    "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "10", "-preset", "veryfast",
    "-c:a", "aac", "-shortest", path,
  ]);
  const duration = Number(
    execFileSync("ffprobe", ["-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path]).toString(),
  );
  return { path, durationSeconds: duration };
}

// Imports the files through "+ Importieren"; each is { path, durationSeconds }
// with optional probe fields. Files need not exist unless the preview plays them.
export async function importMedia(page, host, files) {
  const byPath = new Map(files.map((f) => [f.path, f]));
  host.answerOpen(files.map((f) => f.path)).handle("probe_media_file", ({ path }) => {
    const f = byPath.get(path);
    if (!f) throw new Error(`unexpected probe of ${path}`);
    return {
      fileName: f.fileName ?? path.slice(path.lastIndexOf("/") + 1),
      durationSeconds: f.durationSeconds,
      width: f.width ?? 320,
      height: f.height ?? 240,
      hasVideo: f.hasVideo ?? true,
      hasAudio: f.hasAudio ?? true,
    };
  });
  const before = await page.locator(".media-item").count();
  await page.getByRole("button", { name: "+ Importieren" }).click();
  await page.waitForFunction((n) => document.querySelectorAll(".media-item").length >= n, before + files.length);
}

// Clicks the media item's button for the track ("+ Video 1").
export async function addClip(page, assetIndex, trackName) {
  await page.locator(".media-item").nth(assetIndex).getByRole("button", { name: `+ ${trackName}`, exact: true }).click();
}

export function clipBox(page, trackIndex, clipIndex) {
  return page.locator(".timeline-track").nth(trackIndex).locator(".timeline-clip").nth(clipIndex);
}

// The box's place in seconds from its style: left = start × 60, width = length × 60.
export async function clipGeometry(box) {
  return box.evaluate((el) => {
    const left = parseFloat(el.style.left);
    const width = parseFloat(el.style.width);
    return { left, width, start: left / 60, end: (left + width) / 60, selected: el.classList.contains("selected") };
  });
}

// A gesture with real mouse events: press at (x, y), move by (dx, dy) in
// `steps` moves, release.
export async function drag(page, x, y, dx, { dy = 0, steps = 5 } = {}) {
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + dx, y + dy, { steps });
  await page.mouse.up();
}

// Presses a point of the box, given as a distance from its left edge (a
// negative one counts from its right edge), and drags it by dx px.
export async function dragBoxAt(page, box, fromLeft, dx, options) {
  const bb = await box.boundingBox();
  const x = fromLeft >= 0 ? bb.x + fromLeft : bb.x + bb.width + fromLeft;
  await drag(page, x, bb.y + bb.height / 2, dx, options);
}

// The document as the page holds it, read from the JSON text that an export
// hands to render_project; the dialog is closed again.
export async function readProject(page, host) {
  host.answerSave("/tmp/tavelmoor-e2e-export.mp4").handle("render_project", (args) => args.outputPath);
  const seen = host.calls.length;
  await page.getByRole("button", { name: "Export", exact: true }).click();
  await page.getByRole("button", { name: "Zielpfad wählen..." }).click();
  await page.getByRole("button", { name: "Export starten" }).click();
  const call = await host.waitForCall((m, i) => i >= seen && m.op === "invoke" && m.cmd === "render_project");
  await page.getByRole("button", { name: "Schließen" }).click();
  return JSON.parse(call.args.projectJson);
}

export const previewTime = (page) => page.locator(".preview-time").textContent();
