#!/usr/bin/env bash
# The window's start and its idle footprint, on a virtual display:
# - time from starting the program to the page being shown (the page's
#   "Export" button, or the placeholder page's bridge answer, is in the
#   accessibility tree), over several starts after one warm-up;
# - resident memory of the idle program 5 s after its start, with no
#   accessibility client attached: the program itself, and with its web
#   processes (RSS counts shared pages in each process, PSS splits them).
# Usage: bench/window_bench.sh [BUILD_DIR] [STARTS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
starts=${2:-5}
program=$build/tavelmoor-video-editor
if [[ ! -x $program ]]; then
  echo "window bench: $program is not built" >&2
  exit 1
fi

exec /usr/bin/python3 - "$program" "$starts" <<'PY'
import os
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.getcwd(), "tests"))
import window_driver as w

program, starts = os.path.abspath(sys.argv[1]), int(sys.argv[2])

if not os.environ.get("TAVELMOOR_BENCH_IN_SESSION"):
    os.environ["TAVELMOOR_BENCH_IN_SESSION"] = "1"
    sys.exit(w.run_in_virtual_session(
        ["/bin/bash", os.path.abspath("bench/window_bench.sh"), os.path.dirname(program), str(starts)]))


def page_shown(node):
    return w.by("push button", "Export")(node) or w.with_text("Bridge: ")(node) and "waiting" not in w.text(node)


def idle_memory(seconds=5.0):
    """The footprint of an idle program that nobody inspects: no
    accessibility client asks for the page's tree, which would grow it."""
    home = tempfile.mkdtemp(prefix="tavelmoor-window-bench-")
    env = dict(os.environ, XDG_DATA_HOME=home, XDG_CACHE_HOME=home, XDG_CONFIG_HOME=home)
    p = w.Program([program], env=env)
    try:
        time.sleep(seconds)  # the page is shown after about half a second
        family = [p.pid] + w.descendants(p.pid)
        return (w.resident_kib(p.pid), sum(w.resident_kib(pid) for pid in family),
                sum(w.proportional_kib(pid) for pid in family), len(family))
    finally:
        p.stop()
        shutil.rmtree(home, ignore_errors=True)


def start_once():
    home = tempfile.mkdtemp(prefix="tavelmoor-window-bench-")
    env = dict(os.environ, XDG_DATA_HOME=home, XDG_CACHE_HOME=home, XDG_CONFIG_HOME=home)
    started = time.monotonic()
    p = w.Program([program], env=env)
    try:
        p.wait_node(page_shown, "the page", timeout=60)
        return time.monotonic() - started
    finally:
        p.stop()
        shutil.rmtree(home, ignore_errors=True)


start_once()  # warm-up: the accessibility bus and the caches start here
times = [start_once() for _ in range(starts)]
own, rss, pss, processes = idle_memory()
print(f"window start to page shown: median {statistics.median(times):.3f} s "
      f"(min {min(times):.3f}, max {max(times):.3f}, {starts} starts)")
print(f"idle resident memory: program {own / 1024:.1f} MiB; with its {processes - 1} web processes "
      f"{rss / 1024:.1f} MiB RSS, {pss / 1024:.1f} MiB PSS")
PY
