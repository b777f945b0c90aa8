// How the browser tests and the benchmark start Debian's chromium: headless,
// without a sandbox (the tests run as root) and without the background
// connections that this machine's closed network refuses.
export const CHROMIUM_PATH = "/usr/bin/chromium";

export const CHROMIUM_FLAGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];
