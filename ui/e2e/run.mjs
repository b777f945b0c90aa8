// Browser tests of the built page (ui/dist) in Debian's chromium.
//
//   node e2e/run.mjs [FILTER...]     (from ui/; builds dist first when it is missing)
//
// Every ui/e2e/*.e2e.mjs file is a test file. It exports an array `tests`:
//
//   import assert from "node:assert/strict";
//   export const tests = [
//     {
//       name: "imports a file",
//       // optional: viewport ({ width, height }, default 1440×900), timeout in
//       // ms (default 30000), navigate: false (then call ctx.open() yourself),
//       // allowPageErrors: true (an uncaught page error fails a test otherwise)
//       async run({ page, host, open, shot, tmp, serveFiles, baseUrl }) {
//         host.answerOpen(["/tmp/a.mp4"]).handle("probe_media_file", (args) => ({ ... }));
//         await page.getByRole("button", { name: "+ Importieren" }).click();
//         await page.locator(".media-item").waitFor();
//         await shot("import");          // saves e2e/out/import.png
//       },
//     },
//   ];
//
// Each test gets a fresh page (one shared chromium profile) whose bridge is a
// FakeHost (see fake-host.mjs: command answers, dialog answers, recorded
// messages, events). The page is already loaded when run() starts, unless
// navigate is false. `tmp` is a temporary folder of this run whose files the
// loopback file server serves to the page's localFileUrl. A FILTER keeps only
// the tests whose "file › name" contains it. The last line of the output is
// "N passed, N failed"; the exit status is non-zero when any test failed.

import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { dirname, join, resolve, sep } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { chromium } from "playwright-core";
import { CHROMIUM_FLAGS, CHROMIUM_PATH } from "./chromium.mjs";
import { attachFakeHost, contentType, startFileServer } from "./fake-host.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const uiDir = resolve(here, "..");
const distDir = join(uiDir, "dist");
const outDir = join(here, "out");
const filters = process.argv.slice(2);

function ensureBuilt() {
  if (existsSync(join(distDir, "index.html"))) return;
  console.log("e2e: ui/dist is missing, building it");
  const built = spawnSync("npm", ["run", "build"], { cwd: uiDir, stdio: "inherit" });
  if (built.status !== 0) {
    console.log("0 passed, 1 failed");
    process.exit(1);
  }
}

async function startPageServer() {
  const root = resolve(distDir);
  const server = createServer((req, res) => {
    const pathname = decodeURIComponent(new URL(req.url, "http://127.0.0.1").pathname);
    const path = resolve(root, "." + (pathname === "/" ? "/index.html" : pathname));
    if (!path.startsWith(root + sep)) {
      res.writeHead(403);
      return res.end();
    }
    try {
      const body = readFileSync(path);
      res.writeHead(200, { "Content-Type": contentType(path), "Cache-Control": "no-store" });
      res.end(body);
    } catch {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

// A file that cannot be loaded counts as one failed test of its own.
async function loadTests() {
  const files = readdirSync(here).filter((f) => f.endsWith(".e2e.mjs")).sort();
  const all = [];
  for (const file of files) {
    const prefix = file.replace(/\.e2e\.mjs$/, "");
    try {
      const mod = await import(pathToFileURL(join(here, file)).href);
      if (!Array.isArray(mod.tests)) throw new Error(`${file} exports no array "tests"`);
      for (const t of mod.tests) all.push({ ...t, title: `${prefix} › ${t.name}` });
    } catch (err) {
      all.push({
        title: `${prefix} › (loading the file)`,
        run: () => {
          throw err;
        },
      });
    }
  }
  return all.filter((t) => filters.length === 0 || filters.some((f) => t.title.includes(f)));
}

function withTimeout(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} timed out after ${ms} ms`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

async function runTest(context, t, env) {
  const page = await context.newPage();
  const pageErrors = [];
  page.on("pageerror", (err) => pageErrors.push(err));
  try {
    await page.setViewportSize(t.viewport ?? { width: 1440, height: 900 });
    page.setDefaultTimeout(5000);
    const host = await attachFakeHost(page, env.fileBase);
    const open = async () => {
      await page.goto(env.baseUrl);
      await page.locator(".editor-app").waitFor();
    };
    if (t.navigate !== false) await open();
    const shot = async (name) => {
      mkdirSync(outDir, { recursive: true });
      const path = join(outDir, `${name}.png`);
      await page.screenshot({ path });
      return path;
    };
    await withTimeout(
      t.run({ page, host, open, shot, tmp: env.tmp, serveFiles: env.serveFiles, baseUrl: env.baseUrl, context }),
      t.timeout ?? 30000,
      "test",
    );
    if (pageErrors.length && !t.allowPageErrors) throw new Error(`page error: ${pageErrors[0].stack ?? pageErrors[0]}`);
  } finally {
    await page.close().catch(() => undefined);
  }
}

async function main() {
  ensureBuilt();
  const tests = await loadTests();
  const tmp = mkdtempSync(join(tmpdir(), "tavelmoor-e2e-"));
  const profile = mkdtempSync(join(tmpdir(), "tavelmoor-e2e-profile-"));
  const pageServer = await startPageServer();
  const fileServer = await startFileServer([tmp]);
  let context;
  let passed = 0;
  let failed = 0;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: CHROMIUM_PATH,
      headless: false, // --headless is among the flags: Debian's chromium, not the headless shell
      args: CHROMIUM_FLAGS,
      viewport: { width: 1440, height: 900 },
    });
    const env = {
      baseUrl: pageServer.url,
      fileBase: fileServer.base,
      tmp,
      serveFiles: (dir) => fileServer.addRoot(dir),
    };
    for (const t of tests) {
      try {
        await runTest(context, t, env);
        passed++;
        console.log(`ok   ${t.title}`);
      } catch (err) {
        failed++;
        console.log(`FAIL ${t.title}`);
        console.log(String(err?.stack ?? err).replace(/^/gm, "     "));
      }
    }
  } catch (err) {
    failed++;
    console.log(`FAIL e2e run: ${err?.stack ?? err}`);
  } finally {
    await context?.close().catch(() => undefined);
    pageServer.server.close();
    fileServer.server.close();
    rmSync(profile, { recursive: true, force: true });
    rmSync(tmp, { recursive: true, force: true });
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
}

main();
