import assert from "node:assert/strict";

// The fake host's own round trip, as the page's host module sees it.
export const tests = [
  {
    name: "fake bridge answers, rejects and emits",
    async run({ page, host }) {
      host.handle("echo", (args) => args);
      const answers = await page.evaluate(async () => {
        const post = (m) => window.webkit.messageHandlers.tavelmoor.postMessage(m);
        const echo = await post({ op: "invoke", cmd: "echo", args: { a: 1 } });
        const missing = await post({ op: "invoke", cmd: "nope", args: {} }).catch((e) => e.message);
        const open = await post({ op: "open", multiple: true, filters: [] });
        return { echo, missing, open };
      });
      assert.deepEqual(answers, { echo: { a: 1 }, missing: "Command nope not found", open: null });
      await page.evaluate(() => {
        window.__got = [];
        const prev = window.__TAVELMOOR__.emit;
        window.__TAVELMOOR__.emit = (n, p) => { window.__got.push([n, p]); prev?.(n, p); };
      });
      await host.emit("render-progress", { jobId: "j", percent: null, done: false, error: null });
      assert.deepEqual(await page.evaluate(() => window.__got), [
        ["render-progress", { jobId: "j", percent: null, done: false, error: null }],
      ]);
    },
  },
];
