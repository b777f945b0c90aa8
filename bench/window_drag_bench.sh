#!/usr/bin/env bash
# Timeline drag latency where users drag: the real window (WebKitGTK) on a
# virtual display, a project of 1,000 clips on 20 tracks, one clip dragged
# with real pointer moves (XTest) along an otherwise empty track. For each move it measures the time from
# the input reaching the X server to the first change of the screen where the
# clip is drawn, and sets beside it a plain hover repaint in the same window
# (a button's border on hover, no script runs for it): the difference is the
# page's own share of a move.
#
# The page is built and driven by the pointer only: a first start of the
# program finds, through the accessibility tree, where the buttons and the
# first clip lie; the measured start uses those places with xdotool alone,
# so the web process builds no accessibility tree while it is measured.
# Usage: bench/window_drag_bench.sh [BUILD_DIR] [MOVES]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
moves=${2:-200}
program=$build/tavelmoor-video-editor
if [[ ! -x $program ]]; then
  echo "window drag bench: $program is not built" >&2
  exit 1
fi

exec /usr/bin/python3 - "$program" "$moves" <<'PY'
import ctypes
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.getcwd(), "tests"))
import window_driver as w
import e2e_test as e2e

program, moves = os.path.abspath(sys.argv[1]), int(sys.argv[2])

if not os.environ.get("TAVELMOOR_BENCH_IN_SESSION"):
    os.environ["TAVELMOOR_BENCH_IN_SESSION"] = "1"
    sys.exit(w.run_in_virtual_session(
        ["/bin/bash", os.path.abspath("bench/window_drag_bench.sh"), os.path.dirname(program), str(moves)]))

TRACKS_PER_KIND = 10
CLIPS = 1000
HOVERS = 100
STEP_PX = 2

x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XDestroyImage.argtypes = [ctypes.c_void_p]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class Screen:
    """Pointer input through XTest and small reads of the screen, on one
    connection of our own."""

    def __init__(self):
        self.display = x11.XOpenDisplay(None)
        self.root = x11.XDefaultRootWindow(self.display)

    def move(self, x, y):
        xtst.XTestFakeMotionEvent(self.display, -1, int(x), int(y), 0)
        x11.XFlush(self.display)

    def button(self, pressed):
        xtst.XTestFakeButtonEvent(self.display, 1, 1 if pressed else 0, 0)
        x11.XFlush(self.display)

    def read(self, box):
        x, y, width, height = box
        image = x11.XGetImage(self.display, self.root, x, y, width, height, 0xFFFFFFFF, 2)  # ZPixmap
        fields = XImage.from_address(image)
        data = ctypes.string_at(fields.data, fields.bytes_per_line * fields.height)
        x11.XDestroyImage(image)
        return data

    def until_changed(self, box, before, timeout=1.0):
        """Seconds until the box shows something other than before."""
        start = time.perf_counter()
        while True:
            now = time.perf_counter()
            if self.read(box) != before:
                return now - start
            if now - start > timeout:
                return None
            time.sleep(0.0005)

    def settle(self, box, quiet=0.08, timeout=3.0):
        """Waits until the box has not changed for `quiet` seconds."""
        last, since, deadline = self.read(box), time.perf_counter(), time.perf_counter() + timeout
        while time.perf_counter() < deadline:
            time.sleep(0.005)
            now = self.read(box)
            if now != last:
                last, since = now, time.perf_counter()
            elif time.perf_counter() - since >= quiet:
                break
        return last


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True)


def click(point):
    xdotool("mousemove", "--sync", point[0], point[1], "click", "1")


def centre(box):
    x, y, width, height = box
    return x + width // 2, y + height // 2


def make_media(folder):
    os.makedirs(folder)
    path = os.path.join(folder, "bench.mp4")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x180:rate=30", "-f",
                    "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", "2", "-pix_fmt", "yuv420p",
                    "-c:v", "libx264", "-c:a", "aac", path], check=True)
    return folder


def import_by_pointer(editor, media, import_button):
    """The open dialog as import_folder drives it, opened by a click."""
    editor.press = lambda caption, root=None: click(import_button)
    editor.import_folder(media, 1)


def calibrate(media, home):
    """Where the page's controls lie once the 20 tracks are there, found in
    the accessibility tree of a start that is thrown away."""
    editor = e2e.Editor(program, w.isolated_env(home), home)
    try:
        editor.start()
        places = {"import": e2e.extents(editor.button("+ Importieren"))}
        editor.import_folder(media, 1)
        editor.wait_text("2.0s")
        places["video track"] = e2e.extents(editor.button("+ Video-Spur"))
        places["audio track"] = e2e.extents(editor.button("+ Audio-Spur"))
        for _ in range(TRACKS_PER_KIND - 1):
            w.press(editor.button("+ Video-Spur"))
            w.press(editor.button("+ Audio-Spur"))
        editor.node(w.by("push button", f"+ Audio {TRACKS_PER_KIND}"), "the last track's button")
        buttons = e2e.media_buttons(editor, "bench.mp4")
        places["add"] = [e2e.extents(b) for b in buttons.values()]
        w.press(buttons["+ Video 1"])
        places["clip"] = editor.wait_boxes(1, "the first clip")[0]
        places["track count"] = len(buttons)
        return places
    finally:
        editor.program.stop()


def build_by_pointer(media, home, places):
    editor = e2e.Editor(program, w.isolated_env(home), home)
    editor.program.main_frame()
    editor.window = w.wait_for(lambda: w.find_window(editor.program.pid), "the main window")
    time.sleep(2)  # the page is shown well within this
    import_by_pointer(editor, media, centre(places["import"]))
    time.sleep(1)
    for _ in range(TRACKS_PER_KIND - 1):
        click(centre(places["video track"]))
        click(centre(places["audio track"]))
    time.sleep(0.5)
    adds = [centre(b) for b in places["add"]]
    # Video 1 holds only the clip that is dragged: a later clip of its own
    # track would lie above it and hide its moves. The other 999 go
    # round-robin over the other 19 tracks.
    click(adds[0])
    others = adds[1:]
    for n in range(CLIPS - 1):
        click(others[n % len(others)])
    return editor


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, max(0, int(round(p / 100 * len(ordered))) - 1))]


def summary(name, samples):
    ms = [s * 1000 for s in samples if s is not None]
    lost = sum(1 for s in samples if s is None)
    return (f"{name}: median {statistics.median(ms):.1f} ms, p95 {percentile(ms, 95):.1f} ms, "
            f"min {min(ms):.1f} ms ({len(ms)} moves{f', {lost} without a change on screen' if lost else ''})"), ms


def measure(screen, places):
    clip = places["clip"]  # (left, top, right, bottom) of the first clip of Video 1
    middle_y = (clip[1] + clip[3]) // 2
    lane = (clip[0], middle_y - 1, 700, 3)
    hover_box = places["video track"]
    hover_on = centre(hover_box)
    hover_off = (hover_box[0] - 40, hover_box[1] + hover_box[3] // 2)

    hovers = []
    screen.move(*hover_off)
    for i in range(HOVERS):
        before = screen.settle(hover_box)
        screen.move(*(hover_on if i % 2 == 0 else hover_off))
        hovers.append(screen.until_changed(hover_box, before))
    screen.move(*hover_off)

    drags = []
    x, y = (clip[0] + clip[2]) // 2, middle_y
    screen.move(x, y)
    screen.settle(lane)
    screen.button(True)
    time.sleep(0.3)  # the press selects the clip: its border changes
    for i in range(1, moves + 1):
        before = screen.settle(lane, quiet=0.05)
        screen.move(x + i * STEP_PX, y)
        drags.append(screen.until_changed(lane, before))
    screen.button(False)
    return hovers, drags


folder = tempfile.mkdtemp(prefix="tavelmoor-drag-bench-")
try:
    media = make_media(os.path.join(folder, "media"))
    places = calibrate(media, os.path.join(folder, "first"))
    if places["track count"] != 2 * TRACKS_PER_KIND:
        raise SystemExit(f"window drag bench: {places['track count']} tracks, not {2 * TRACKS_PER_KIND}")
    started = time.monotonic()
    editor = build_by_pointer(media, os.path.join(folder, "measured"), places)
    print(f"window drag bench: {CLIPS} clips on {2 * TRACKS_PER_KIND} tracks placed by the pointer in "
          f"{time.monotonic() - started:.0f} s")
    try:
        time.sleep(1)
        screen = Screen()
        hovers, drags = measure(screen, places)
        hover_line, hover_ms = summary("hover repaint (button border), input to screen", hovers)
        drag_line, drag_ms = summary("timeline drag move, input to screen", drags)
        print(hover_line)
        print(drag_line)
        print(f"the page's own share of a move (median drag minus median hover): "
              f"{statistics.median(drag_ms) - statistics.median(hover_ms):.1f} ms")
        shot = os.path.join(os.path.dirname(program), "window-drag-bench.png")
        w.screenshot(shot)
        print(f"screenshot after the drag: {shot}")
    finally:
        editor.program.stop()
finally:
    shutil.rmtree(folder, ignore_errors=True)
PY
