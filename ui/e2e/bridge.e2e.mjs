import assert from "node:assert/strict";

// The page's own side of the bridge (src/host.ts) as the native side meets
// it: requests posted to the script message handler, and events delivered
// by the script that the native event channel evaluates in the page.

// The exact script the native side evaluates for one event
// (src/platform/gtk/event_channel.cpp).
const eventScript = (name, payload) =>
  `window.__TAVELMOOR__&&window.__TAVELMOOR__.emit(${JSON.stringify(name)},${JSON.stringify(payload)})`;

export const tests = [
  {
    name: "an event from the native side reaches the page's listener by name, and only while it listens",
    async run({ page, host }) {
      host.answerSave("/tmp/bridge.mp4").handle("render_project", () => new Promise(() => undefined));
      await page.getByRole("button", { name: "Export", exact: true }).click();
      await page.getByRole("button", { name: "Zielpfad wählen..." }).click();
      await page.getByText("/tmp/bridge.mp4").waitFor();
      await page.getByRole("button", { name: "Export starten" }).click();
      const call = await host.waitForCall((m) => m.op === "invoke" && m.cmd === "render_project");
      const { jobId } = call.args;

      // An event of another name and one of the dialog's own.
      await page.evaluate(eventScript("other-event", { jobId, percent: 90, done: false, error: null }));
      assert.equal(await page.locator(".progress-bar").textContent(), "0%");
      await page.evaluate(eventScript("render-progress", { jobId, percent: 42, done: false, error: null }));
      await page.locator(".progress-bar", { hasText: "42%" }).waitFor();
      await page.evaluate(eventScript("render-progress", { jobId, percent: 100, done: true, error: "broken: no such file" }));
      await page.locator(".error-text", { hasText: "broken: no such file" }).waitFor();

      // Closed, the dialog no longer listens; an event for it changes nothing
      // and throws nothing.
      await page.getByRole("button", { name: "Schließen" }).click();
      await page.evaluate(eventScript("render-progress", { jobId, percent: 50, done: false, error: null }));
      assert.equal(await page.locator(".modal").count(), 0);
    },
  },
  {
    name: "a command's answer and its rejection text reach the page through the message handler",
    async run({ page, host }) {
      host.answerOpen(["/media/good.mp4", "/media/bad.mp4"]).handle("probe_media_file", ({ path }) => {
        if (path.endsWith("bad.mp4")) throw new Error("ffprobe exited with an error: bad.mp4: Invalid data");
        return { fileName: "good.mp4", durationSeconds: 2, width: 320, height: 240, hasVideo: true, hasAudio: true };
      });
      await page.getByRole("button", { name: "+ Importieren" }).click();
      await page.locator(".media-item", { hasText: "good.mp4" }).waitFor();
      const messages = await host.waitForMessages(1);
      assert.deepEqual(messages, ["Konnte Datei nicht lesen: /media/bad.mp4\nffprobe exited with an error: bad.mp4: Invalid data"]);
      // What the page posted: the open dialog, then one probe per path.
      const posted = host.calls.filter((m) => m.op === "open" || m.op === "invoke").map((m) => m.op + " " + (m.args?.path ?? ""));
      assert.deepEqual(posted, ["open ", "invoke /media/good.mp4", "invoke /media/bad.mp4"]);
    },
  },
];
