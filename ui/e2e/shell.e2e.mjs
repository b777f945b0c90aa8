import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { join } from "node:path";
import { importMedia } from "./editor-fixtures.mjs";

// The editor's frame on the built page: layout, dark theme, the road of an
// import and of an export through the bridge, and the export dialog over its
// backdrop.

const box = (page, selector) => page.locator(selector).first().boundingBox();

function styleOf(page, selector, props) {
  return page.evaluate(
    ([sel, names]) => {
      const s = getComputedStyle(document.querySelector(sel));
      return Object.fromEntries(names.map((n) => [n, s.getPropertyValue(n)]));
    },
    [selector, props],
  );
}

function makeClip(tmp) {
  const path = join(tmp, "Strand Film.mp4");
  const made = spawnSync("ffmpeg", [
    "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x180:rate=30", "-t", "2",
    "-pix_fmt", "yuv420p", "-c:v", "libx264", path,
  ]);
  assert.equal(made.status, 0, String(made.stderr));
  return path;
}

export const tests = [
  {
    name: "three columns of 260 px, the rest and 300 px at 1440×900, dark theme",
    async run({ page, shot }) {
      await shot("editor-empty");
      const app = await box(page, ".editor-app");
      assert.deepEqual(app, { x: 0, y: 0, width: 1440, height: 900 });
      const bar = await box(page, ".editor-topbar");
      const columns = [
        await box(page, ".media-library"),
        await box(page, ".editor-center"),
        await box(page, ".properties-panel"),
      ];
      assert.deepEqual(columns.map((c) => [c.x, c.width]), [[0, 260], [260, 880], [1140, 300]]);
      for (const c of columns) {
        assert.equal(c.y, bar.y + bar.height);
        assert.equal(c.y + c.height, 900);
      }
      const preview = await box(page, ".preview-player");
      const timeline = await box(page, ".timeline");
      assert.equal(timeline.y, preview.y + preview.height);
      assert.equal(timeline.y + timeline.height, 900);

      assert.deepEqual(await styleOf(page, "html", ["background-color", "color", "font-size", "color-scheme"]), {
        "color-scheme": "dark",
        "background-color": "rgb(26, 26, 30)",
        color: "rgb(232, 232, 236)",
        "font-size": "14px",
      });
      assert.equal((await styleOf(page, "body", ["margin-top"]))["margin-top"], "0px");
      assert.match((await styleOf(page, "html", ["font-family"]))["font-family"], /^Inter, Avenir, Helvetica, Arial, sans-serif$/);
      assert.deepEqual(await styleOf(page, ".editor-topbar", ["background-color", "border-bottom-color"]), {
        "background-color": "rgb(30, 30, 35)",
        "border-bottom-color": "rgb(44, 44, 50)",
      });
      assert.deepEqual(await styleOf(page, ".editor-topbar button.primary", ["background-color", "border-top-color", "border-radius"]), {
        "background-color": "rgb(91, 91, 240)",
        "border-top-color": "rgb(91, 91, 240)",
        "border-radius": "6px",
      });
      assert.deepEqual(await styleOf(page, ".project-name", ["background-color", "width", "font-weight", "box-sizing"]), {
        "background-color": "rgb(35, 35, 40)",
        width: "320px",
        "font-weight": "600",
        "box-sizing": "border-box",
      });
      assert.deepEqual(await styleOf(page, ".media-library", ["border-right-color", "overflow-y"]), {
        "border-right-color": "rgb(44, 44, 50)",
        "overflow-y": "auto",
      });
      assert.deepEqual(await styleOf(page, ".media-library .panel-header h3", ["color", "text-transform", "margin-top"]), {
        color: "rgb(160, 160, 173)",
        "text-transform": "uppercase",
        "margin-top": "0px",
      });
      assert.equal((await styleOf(page, ".media-library .hint", ["color"])).color, "rgb(138, 138, 149)");
      await page.getByRole("button", { name: "+ Importieren" }).hover();
      assert.equal(
        (await styleOf(page, ".media-library .panel-header button", ["border-top-color"]))["border-top-color"],
        "rgb(108, 108, 255)",
      );
    },
  },
  {
    name: "import through the open dialog and the probe, then export with progress",
    async run({ page, host, tmp, shot }) {
      const film = makeClip(tmp);
      const broken = join(tmp, "kaputt.mov");
      host.answerOpen([film, broken]).handle("probe_media_file", ({ path }) => {
        if (path === broken) throw new Error(`ffprobe exited with code 1: ${broken}: Invalid data found when processing input`);
        return { fileName: "Strand Film.mp4", durationSeconds: 2, width: 320, height: 180, hasVideo: true, hasAudio: false };
      });
      await page.getByRole("button", { name: "+ Importieren" }).click();
      const [text] = await host.waitForMessages(1);
      assert.equal(text, `Konnte Datei nicht lesen: ${broken}\nffprobe exited with code 1: ${broken}: Invalid data found when processing input`);
      await host.waitForConsole((l) => l.type === "error" && l.text.startsWith("probe failed"));
      assert.equal(host.console.filter((l) => l.type === "error").length, 1);
      const open = host.calls.find((c) => c.op === "open");
      assert.deepEqual(open, {
        op: "open",
        multiple: true,
        filters: [{ name: "Media", extensions: ["mp4", "mov", "mkv", "webm", "mp3", "wav", "aac", "m4a"] }],
      });
      await page.locator(".media-item").waitFor();
      assert.deepEqual(await page.locator(".media-item-meta").allTextContents(), ["2.0s · 320x180"]);
      assert.deepEqual(await page.locator(".media-item button").allTextContents(), ["+ Video 1"]);
      await page.getByRole("button", { name: "+ Video 1" }).click();
      await page.locator(".timeline-clip").waitFor();
      assert.equal((await styleOf(page, ".media-item", ["background-color"]))["background-color"], "rgb(35, 35, 40)");
      assert.deepEqual(await styleOf(page, ".timeline-clip.video", ["background-color", "box-shadow", "border-radius"]), {
        "background-color": "rgb(59, 91, 219)",
        "box-shadow": "rgb(92, 124, 250) 0px 0px 0px 1px inset",
        "border-radius": "6px",
      });
      assert.deepEqual(await styleOf(page, ".track-lane", ["background-color", "height"]), {
        "background-color": "rgb(32, 32, 36)",
        height: "48px",
      });
      assert.deepEqual(await styleOf(page, ".track-label", ["width", "position", "background-color"]), {
        width: "110px",
        position: "sticky",
        "background-color": "rgb(30, 30, 35)",
      });
      assert.deepEqual(await styleOf(page, ".playhead", ["background-color", "width", "z-index", "pointer-events"]), {
        "background-color": "rgb(255, 90, 95)",
        width: "2px",
        "z-index": "5",
        "pointer-events": "none",
      });
      // The ruler starts at the lanes' left edge, and the playhead's long line
      // gives the timeline no vertical scroll range.
      const ruler = await box(page, ".timeline-ruler");
      const lane = await box(page, ".track-lane");
      assert.equal(ruler.x, lane.x);
      assert.equal(ruler.height, 20);
      const scroll = await page.evaluate(() => {
        const t = document.querySelector(".timeline");
        return [t.scrollHeight, t.clientHeight];
      });
      assert.equal(scroll[0], scroll[1]);

      await page.getByRole("button", { name: "Export", exact: true }).click();
      const backdrop = await box(page, ".modal-backdrop");
      assert.deepEqual(backdrop, { x: 0, y: 0, width: 1440, height: 900 });
      assert.deepEqual(await styleOf(page, ".modal-backdrop", ["background-color", "z-index", "position"]), {
        "background-color": "rgba(0, 0, 0, 0.6)",
        "z-index": "100",
        position: "fixed",
      });
      const modal = await box(page, ".modal");
      assert.equal(modal.width, 420);
      assert.ok(Math.abs(modal.x + modal.width / 2 - 720) <= 1 && Math.abs(modal.y + modal.height / 2 - 450) <= 1);
      assert.deepEqual(await styleOf(page, ".modal", ["background-color", "border-radius"]), {
        "background-color": "rgb(30, 30, 35)",
        "border-radius": "12px",
      });
      // The backdrop lies over every panel.
      const hit = await page.evaluate(() => document.elementFromPoint(100, 450)?.className);
      assert.equal(hit, "modal-backdrop");

      const target = join(tmp, "Sommerurlaub_an_der_Nordsee_mit_der_ganzen_Familie_2026_endgueltig.mp4");
      host.answerSave(target);
      let finish;
      host.handle("render_project", () => new Promise((r) => (finish = r)));
      await page.getByRole("button", { name: "Zielpfad wählen..." }).click();
      await page.getByText(target).waitFor();
      // A long path wraps inside the box and leaves its button on one line.
      const choose = await box(page, ".modal .row button");
      const close = await page.getByRole("button", { name: "Schließen" }).boundingBox();
      const hint = await box(page, ".modal .row .hint");
      assert.equal(choose.height, close.height);
      assert.ok(hint.x + hint.width <= modal.x + modal.width, "the path stays inside the box");
      assert.deepEqual(host.calls.find((c) => c.op === "save"), {
        op: "save",
        defaultPath: "export.mp4",
        filters: [{ name: "MP4", extensions: ["mp4"] }],
      });
      await page.getByRole("button", { name: "Export starten" }).click();
      const call = await host.waitForCall((c) => c.cmd === "render_project");
      assert.equal(call.args.outputPath, target);
      const sent = JSON.parse(call.args.projectJson);
      assert.equal(sent.name, "Neues Projekt");
      assert.equal(sent.mediaAssets[0].originalPath, film);
      assert.deepEqual(sent.tracks[0].clips.map((c) => [c.trackStart, c.trackEnd]), [[0, 2]]);

      await host.emit("render-progress", { jobId: "someone-else", percent: 90, done: false, error: null });
      await host.emit("render-progress", { jobId: call.args.jobId, percent: 42.6, done: false, error: null });
      await page.getByText("43%").waitFor();
      await page.waitForFunction(() => {
        const fill = document.querySelector(".progress-bar-fill");
        return fill && Math.abs(fill.getBoundingClientRect().width / fill.parentElement.getBoundingClientRect().width - 0.426) < 0.005;
      });
      assert.equal(
        (await styleOf(page, ".progress-bar-fill", ["background-color"]))["background-color"],
        "rgb(91, 91, 240)",
      );
      assert.equal(await page.getByRole("button", { name: "Rendert..." }).isDisabled(), true);
      const picture = await shot("export-dialog");
      console.log(`     screenshot: ${picture}`);

      await host.emit("render-progress", { jobId: call.args.jobId, percent: 100, done: true, error: null });
      finish(target);
      await page.getByText(`Export erfolgreich: ${target}`).waitFor();
      assert.equal(
        (await styleOf(page, ".success-text", ["color"])).color,
        "rgb(99, 230, 164)",
      );
      assert.equal(await page.locator(".progress-bar").count(), 0);

      await page.mouse.click(40, 40); // on the backdrop
      await page.locator(".modal-backdrop").waitFor({ state: "detached" });
    },
  },
  {
    name: "a failed render with FFmpeg's long error tail keeps the dialog inside the window",
    async run({ page, host, shot }) {
      const tail = Array.from({ length: 80 }, (_, i) => `[libx264 @ 0x55d0c0] line ${i}: something went wrong_with_a_long_token`).join("\n");
      const text = `ffmpeg exited with code 1: ${tail}`;
      host.answerSave("/tmp/out.mp4").handle("render_project", () => {
        throw new Error(text);
      });
      await page.getByRole("button", { name: "Export", exact: true }).click();
      await page.getByRole("button", { name: "Zielpfad wählen..." }).click();
      await page.getByText("/tmp/out.mp4").waitFor();
      await page.getByRole("button", { name: "Export starten" }).click();
      await page.locator(".error-text").waitFor();
      assert.equal(await page.locator(".error-text").textContent(), text);
      assert.equal(await page.locator(".progress-bar").count(), 0);
      const modal = await box(page, ".modal");
      assert.ok(modal.y >= 0 && modal.y + modal.height <= 900, `the box fits the window: ${JSON.stringify(modal)}`);
      const error = await box(page, ".error-text");
      assert.ok(error.width <= modal.width);
      // Each of FFmpeg's lines is a line of its own, and the last one, which
      // names the cause, is in view without scrolling.
      const lineStarts = await page.locator(".error-text").evaluate((el) => {
        const node = el.firstChild;
        const left = el.getBoundingClientRect().left + parseFloat(getComputedStyle(el).paddingLeft);
        const starts = [];
        let at = node.textContent.indexOf("[libx264");
        while (at >= 0) {
          const range = document.createRange();
          range.setStart(node, at);
          range.setEnd(node, at + 1);
          starts.push(Math.round(range.getClientRects()[0].left - left));
          at = node.textContent.indexOf("[libx264", at + 1);
        }
        return starts;
      });
      assert.equal(lineStarts.length, 80);
      assert.deepEqual([...new Set(lineStarts.slice(1))], [0], `lines do not start at the left: ${lineStarts}`);
      const scroll = await page.locator(".error-text").evaluate((el) => ({
        top: el.scrollTop,
        height: el.scrollHeight,
        client: el.clientHeight,
      }));
      assert.ok(scroll.top + scroll.client >= scroll.height - 1, `the end is not shown: ${JSON.stringify(scroll)}`);
      // Above the whole text, the last lines: what names the cause is read first.
      const cause = page.locator(".error-cause");
      assert.equal(await cause.textContent(), tail.split("\n").slice(-3).join("\n"));
      const causeBox = await box(page, ".error-cause");
      assert.ok(causeBox.y + causeBox.height <= error.y, "the last lines are not above the whole text");
      assert.ok(causeBox.y >= modal.y && causeBox.width <= modal.width, `the last lines are out of the box: ${JSON.stringify(causeBox)}`);
      await shot("long-ffmpeg-error");
      for (const name of ["Schließen", "Export starten"]) {
        const b = await page.getByRole("button", { name }).boundingBox();
        assert.ok(b.y >= modal.y && b.y + b.height <= modal.y + modal.height, `${name} is out of view: ${JSON.stringify(b)}`);
      }
      await page.getByRole("button", { name: "Schließen" }).click({ trial: false });
      await page.locator(".modal-backdrop").waitFor({ state: "detached" });
    },
  },
  {
    name: "with a long media list the panel's header and + Importieren stay in view while the list scrolls",
    async run({ page, host }) {
      const files = Array.from({ length: 40 }, (_, i) => ({ path: `/media/clip-${i}.mp4`, durationSeconds: 2 }));
      await importMedia(page, host, files);
      const list = page.locator(".media-list");
      await list.evaluate((el) => el.scrollTo(0, el.scrollHeight));
      await page.locator(".media-item").last().waitFor();
      const last = await page.locator(".media-item").last().boundingBox();
      assert.ok(last.y + last.height <= 900, `the last item is out of view: ${JSON.stringify(last)}`);
      const button = await page.getByRole("button", { name: "+ Importieren" }).boundingBox();
      assert.ok(button.y >= 0 && button.y + button.height <= 900, `+ Importieren scrolled away: ${JSON.stringify(button)}`);
      // A real click reaches it, not an element drawn over it.
      await page.getByRole("button", { name: "+ Importieren" }).click({ trial: true });
      const panel = await page.locator(".media-library").evaluate((el) => el.scrollTop);
      assert.equal(panel, 0, "the panel itself scrolled");
    },
  },
];
