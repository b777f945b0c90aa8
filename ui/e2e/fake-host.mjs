// The native side as the browser tests see it: a fake host attached to one
// playwright page. The page's bridge (window.webkit.messageHandlers.tavelmoor)
// is replaced before the page loads; each message it posts arrives here, in
// Node, where the test decides the answer.
//
//   host.handle("probe_media_file", async (args) => ({ ...probe result }))
//       a command's answer: a value, or a function of the args (may be async);
//       a thrown Error (or string) rejects the page's promise with that text.
//       Unknown commands reject with "Command NAME not found".
//   host.answerOpen(["/a.mp4"])  host.answerSave("/out.mp4")
//       answers of the open and save dialogs (null = cancelled); a function
//       of the message works too.
//   host.calls      every message the page posted, in order (JSON copies)
//   host.messages   the texts of the message boxes (op "message" and alert)
//   host.console    the page's console lines as { type, text }
//   await host.emit("render-progress", payload)   an event to the page
//   await host.waitForCall((m) => m.cmd === "render_project")
//       resolves with the first matching message, past or future
//   await host.waitForMessages(2)   resolves when that many message boxes showed
//   await host.waitForConsole((l) => l.type === "error")   the same for console lines
//   host.fileBase   base URL of the loopback file server; the page's
//       localFileUrl(path) = fileBase + encoded path serves any file below
//       the run's temporary folder (ctx.tmp) or a folder given to
//       ctx.serveFiles(dir).

import { createReadStream, statSync } from "node:fs";
import { createServer } from "node:http";
import { resolve, sep } from "node:path";

const BINDING = "__tavelmoorFakeHost";

export class FakeHost {
  constructor(page, fileBase) {
    this.page = page;
    this.fileBase = fileBase;
    this.calls = [];
    this.messages = [];
    this.console = [];
    this.commands = new Map();
    this.openAnswer = null;
    this.saveAnswer = null;
    this.waiters = [];
  }

  handle(cmd, answer) {
    this.commands.set(cmd, answer);
    return this;
  }

  answerOpen(answer) {
    this.openAnswer = answer;
    return this;
  }

  answerSave(answer) {
    this.saveAnswer = answer;
    return this;
  }

  async emit(name, payload) {
    await this.page.evaluate(([n, p]) => window.__TAVELMOOR__.emit(n, p), [name, payload]);
  }

  waitForCall(predicate, timeoutMs = 5000) {
    return this.waitFor(() => this.calls.find(predicate), timeoutMs, "a matching host call");
  }

  waitForConsole(predicate, timeoutMs = 5000) {
    return this.waitFor(() => this.console.find(predicate), timeoutMs, "a matching console line");
  }

  waitForMessages(count, timeoutMs = 5000) {
    return this.waitFor(() => (this.messages.length >= count ? this.messages : undefined), timeoutMs,
      `${count} message box(es)`);
  }

  waitFor(check, timeoutMs, what) {
    const found = check();
    if (found !== undefined) return Promise.resolve(found);
    return new Promise((resolvePromise, reject) => {
      const waiter = { check, resolve: resolvePromise };
      waiter.timer = setTimeout(() => {
        this.waiters = this.waiters.filter((w) => w !== waiter);
        reject(new Error(`timed out waiting for ${what}`));
      }, timeoutMs);
      this.waiters.push(waiter);
    });
  }

  wake() {
    for (const waiter of [...this.waiters]) {
      const found = waiter.check();
      if (found === undefined) continue;
      clearTimeout(waiter.timer);
      this.waiters = this.waiters.filter((w) => w !== waiter);
      waiter.resolve(found);
    }
  }

  // One posted message → { ok: value } or { error: text }.
  async answer(message) {
    this.calls.push(message);
    if (message.op === "message") this.messages.push(message.text);
    this.wake();
    try {
      switch (message.op) {
        case "invoke": {
          if (!this.commands.has(message.cmd)) return { error: `Command ${message.cmd} not found` };
          const answer = this.commands.get(message.cmd);
          const value = typeof answer === "function" ? await answer(message.args) : answer;
          return { ok: value ?? null };
        }
        case "open":
          return { ok: (typeof this.openAnswer === "function" ? await this.openAnswer(message) : this.openAnswer) ?? null };
        case "save":
          return { ok: (typeof this.saveAnswer === "function" ? await this.saveAnswer(message) : this.saveAnswer) ?? null };
        case "message":
          return { ok: null };
        default:
          return { error: `unknown op ${message.op}` };
      }
    } catch (err) {
      return { error: err instanceof Error ? err.message : String(err) };
    }
  }
}

// Installs the fake bridge into the page; call before the page navigates.
export async function attachFakeHost(page, fileBase) {
  const host = new FakeHost(page, fileBase);
  page.on("console", (msg) => {
    host.console.push({ type: msg.type(), text: msg.text() });
    host.wake();
  });
  await page.exposeFunction(BINDING, (message) => host.answer(message));
  await page.addInitScript(
    ([binding, base]) => {
      window.__TAVELMOOR__ = Object.assign(window.__TAVELMOOR__ ?? {}, { localFileBase: base });
      const post = async (message) => {
        // The real handler receives a copy made from the message's JSON.
        const reply = await window[binding](JSON.parse(JSON.stringify(message)));
        if ("error" in reply) throw new Error(reply.error);
        return reply.ok;
      };
      window.webkit = { messageHandlers: { tavelmoor: { postMessage: post } } };
      // The native window turns alert into the same non-modal message box.
      window.alert = (text) => {
        post({ op: "message", text: String(text) });
      };
    },
    [BINDING, fileBase],
  );
  return host;
}

// Loopback server for local files: GET /files/<percent-encoded absolute path>,
// with byte ranges so the video element can seek. Only files below one of the
// given roots are served.
export async function startFileServer(roots) {
  const allowed = roots.map((r) => resolve(r));
  const server = createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    if (!url.pathname.startsWith("/files/")) return end(res, 404);
    let path;
    try {
      path = resolve(url.pathname.slice("/files".length).split("/").map(decodeURIComponent).join("/"));
    } catch {
      return end(res, 400);
    }
    if (!allowed.some((root) => path === root || path.startsWith(root + sep))) return end(res, 403);
    let size;
    try {
      const st = statSync(path);
      if (!st.isFile()) return end(res, 404);
      size = st.size;
    } catch {
      return end(res, 404);
    }
    const headers = { "Content-Type": contentType(path), "Accept-Ranges": "bytes" };
    const range = /^bytes=(\d*)-(\d*)$/.exec(req.headers.range ?? "");
    if (range && (range[1] || range[2])) {
      let start = range[1] ? Number(range[1]) : size - Number(range[2]);
      let stop = range[1] && range[2] ? Math.min(Number(range[2]), size - 1) : size - 1;
      if (start < 0) start = 0;
      if (start >= size || start > stop) {
        res.writeHead(416, { "Content-Range": `bytes */${size}` });
        return res.end();
      }
      res.writeHead(206, { ...headers, "Content-Range": `bytes ${start}-${stop}/${size}`, "Content-Length": stop - start + 1 });
      return createReadStream(path, { start, end: stop }).pipe(res);
    }
    res.writeHead(200, { ...headers, "Content-Length": size });
    createReadStream(path).pipe(res);
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  return {
    server,
    base: `http://127.0.0.1:${server.address().port}/files`,
    addRoot(dir) {
      allowed.push(resolve(dir));
    },
  };
}

function end(res, status) {
  res.writeHead(status);
  res.end();
}

export function contentType(path) {
  const ext = path.slice(path.lastIndexOf(".") + 1).toLowerCase();
  return (
    {
      html: "text/html; charset=utf-8",
      js: "text/javascript; charset=utf-8",
      css: "text/css; charset=utf-8",
      json: "application/json",
      svg: "image/svg+xml",
      png: "image/png",
      ico: "image/x-icon",
      mp4: "video/mp4",
      m4a: "audio/mp4",
      mov: "video/quicktime",
      webm: "video/webm",
      mkv: "video/x-matroska",
      mp3: "audio/mpeg",
      wav: "audio/wav",
      aac: "audio/aac",
    }[ext] ?? "application/octet-stream"
  );
}
