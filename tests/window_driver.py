"""Drives the real program under X as a person would: finds its window with
xdotool/xprop/xwininfo, reads and presses the page and the native dialogs
through the accessibility tree (AT-SPI), and closes the window the way a
window manager's close button does (WM_DELETE_WINDOW).

Needs Debian's /usr/bin/python3 (its gi has Atspi), a display and a session
bus with the accessibility bus: run_in_virtual_session() provides both.
Used by tests/window_test.py and bench/window_bench.sh.
"""

import ctypes
import fcntl
import os
import re
import select
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# Calls into the program time out after 10 s (default 25 s) so a lost reply
# costs little; every result that matters is awaited as a condition.
Atspi.set_timeout(10000, 15000)

TITLE = "Tavelmoor Video Editor"


class Timeout(AssertionError):
    pass


# --- steps of a test run and its outcome

STEPS = []


def step(description):
    """Starts the next step of a test run; the outcome names the last one."""
    print(f"--- {description}", flush=True)
    STEPS.append(description)


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def run_steps(run, *args):
    """Runs a test made of steps and prints its plain total; the exit status."""
    try:
        run(*args)
    except AssertionError as failure:
        print(f"FAILED at step: {STEPS[-1] if STEPS else '?'}: {failure}", file=sys.stderr)
        print(f"{len(STEPS) - 1} passed, 1 failed")
        return 1
    print(f"{len(STEPS)} passed, 0 failed")
    return 0


def isolated_env(folder):
    """The environment for the program with the web view's data, GTK's
    recent files and settings kept in the folder's "home"."""
    env = dict(os.environ)
    for variable in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"):
        env[variable] = os.path.join(folder, "home", variable.lower())
        os.makedirs(env[variable], exist_ok=True)
    return env


def session_main(run, script):
    """The command line of a test of the whole program, `script --program
    EXE --build-dir DIR`: starts the script again on a fresh display and
    session bus, where it runs run(program, build_dir) as steps."""
    import argparse
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--in-session", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if not args.in_session:
        return run_in_virtual_session([sys.executable, os.path.abspath(script)] + sys.argv[1:] + ["--in-session"])
    return run_steps(run, os.path.abspath(args.program), os.path.abspath(args.build_dir))


def run_in_virtual_session(argv, screen="1920x1200x24"):
    """Runs argv on a fresh Xvfb display inside its own session bus
    (dbus-run-session, which also starts the accessibility bus on demand) and
    returns its exit status. Several runs at once get different displays:
    each holds a lock on its number while it runs (Xvfb's -displayfd alone
    hands out the same number twice when servers start together), and a
    number that another server already has makes Xvfb exit, so the next one
    is tried."""
    for number in range(120 + os.getpid() % 200, 1000):
        lock = open(f"/tmp/tavelmoor-display-{number}.lock", "w")
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError:
            lock.close()
            continue
        try:
            xvfb = start_xvfb(number, screen)
            if xvfb is None:
                continue
            try:
                env = dict(os.environ, DISPLAY=f":{number}")
                env.pop("WAYLAND_DISPLAY", None)
                env.pop("DBUS_SESSION_BUS_ADDRESS", None)
                return subprocess.call(["dbus-run-session", "--"] + argv, env=env)
            finally:
                xvfb.terminate()
                xvfb.wait()
        finally:
            lock.close()
    raise AssertionError("no free display number")


def start_xvfb(number, screen):
    """Xvfb on display :number once it accepts clients, or None if it ended
    (the number is taken)."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", f":{number}", "-displayfd", str(write_end), "-screen", "0", screen,
                             "-nolisten", "tcp"], pass_fds=[write_end], stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    try:
        ready = b""
        deadline = time.monotonic() + 30
        while not ready.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([read_end], [], [], left)[0]:
                xvfb.kill()
                xvfb.wait()
                raise Timeout("Xvfb did not start")
            chunk = os.read(read_end, 16)
            if not chunk:
                xvfb.wait()
                return None
            ready += chunk
        return xvfb
    finally:
        os.close(read_end)


def print_failure(program, screenshot):
    """What a failed run leaves for its reader: the program's output and its
    accessibility tree on standard error, and screenshot() taken if it can
    be."""
    print("program output:\n" + program.printed(), file=sys.stderr)
    app = application(program.pid)
    if app is not None:
        print("accessibility tree:\n" + dump(app), file=sys.stderr)
    try:
        screenshot()
    except Exception:  # noqa: BLE001 - the failure itself matters more
        pass


def make_clip(build_dir, path, seconds=4):
    """A blue 320x180 H.264 clip without sound, made with the build's ffmpeg."""
    subprocess.run([os.path.join(build_dir, "ffmpeg"), "-v", "error", "-y", "-f", "lavfi", "-i",
                    "color=blue:size=320x180:rate=30", "-t", str(seconds), "-pix_fmt", "yuv420p", "-c:v", "libx264",
                    path], check=True)


def wait_for(condition, what, timeout=30.0, interval=0.05):
    """Polls condition() until it gives a true value, which it returns."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Timeout(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


def run(*args):
    return subprocess.run(args, capture_output=True, text=True, check=False).stdout


# --- the X window ---------------------------------------------------------

def find_window(pid):
    """The program's visible top-level window with the product title, or None."""
    out = run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), "--name", f"^{TITLE}$")
    ids = out.split()
    return int(ids[0]) if ids else None


def window_size(window):
    out = run("xwininfo", "-id", str(window))
    width = re.search(r"Width: (\d+)", out)
    height = re.search(r"Height: (\d+)", out)
    return (int(width.group(1)), int(height.group(1))) if width and height else None


def window_property(window, name):
    return run("xprop", "-id", str(window), name)


def minimum_size(window):
    out = window_property(window, "WM_NORMAL_HINTS")
    found = re.search(r"minimum size: (\d+) by (\d+)", out)
    return (int(found.group(1)), int(found.group(2))) if found else None


def icon_sizes(window):
    """The sizes in _NET_WM_ICON, e.g. [(32, 32), (128, 128), (256, 256)]."""
    out = window_property(window, "_NET_WM_ICON")
    return [(int(w), int(h)) for w, h in re.findall(r"Icon \((\d+) x (\d+)\)", out)]


def resize(window, width, height):
    run("xdotool", "windowsize", str(window), str(width), str(height))


def screenshot(path):
    subprocess.run(["import", "-window", "root", path], check=True)


def screen_pixels():
    """The whole screen as raw 8-bit RGB."""
    return subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], capture_output=True,
                          check=True).stdout


def settled_screenshot(path, painted, timeout=20.0):
    """Waits until the screen stops changing and painted(pixels) holds (the
    accessibility tree can be ahead of what is drawn), then saves it."""
    previous = [None]

    def settled():
        pixels = screen_pixels()
        same = pixels == previous[0]
        previous[0] = pixels
        return same and painted(pixels)
    wait_for(settled, "the screen to show the page", timeout, interval=0.1)
    screenshot(path)


def extents(node):
    """(x, y, width, height) of a node on the screen."""
    box = Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)
    return box.x, box.y, box.width, box.height


def colours_in(pixels, box, width, step=4):
    """The distinct colours in a box of the screen, sampled every step pixels."""
    x0, y0, w, h = box
    found = set()
    for y in range(max(y0, 0), y0 + h, step):
        for x in range(max(x0, 0), x0 + w, step):
            found.add(pixel(pixels, x, y, width))
    return found


def pixel(pixels, x, y, width):
    offset = (y * width + x) * 3
    return tuple(pixels[offset:offset + 3])


def close_window(window):
    """Sends WM_DELETE_WINDOW, as a window manager does for the close button."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]

    display = x11.XOpenDisplay(None)
    if not display:
        raise AssertionError("cannot open the display")
    event = Event()
    event.client.type = 33  # ClientMessage
    event.client.window = window
    event.client.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.client.format = 32
    event.client.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.client.data[1] = 0  # CurrentTime
    x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


# --- the accessibility tree -------------------------------------------------

def application(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except gi.repository.GLib.Error:
            continue
    return None


def children(node):
    try:
        count = node.get_child_count()
    except gi.repository.GLib.Error:
        return []
    found = []
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except gi.repository.GLib.Error:
            continue
        if child is not None:
            found.append(child)
    return found


def role(node):
    try:
        return node.get_role_name()
    except gi.repository.GLib.Error:
        return ""


def name(node):
    try:
        return node.get_name() or ""
    except gi.repository.GLib.Error:
        return ""


def text(node):
    try:
        if node.get_text_iface() is None:
            return ""
        return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))
    except gi.repository.GLib.Error:
        return ""


def showing(node):
    try:
        return node.get_state_set().contains(Atspi.StateType.SHOWING)
    except gi.repository.GLib.Error:
        return False


def enabled(node):
    try:
        return node.get_state_set().contains(Atspi.StateType.ENABLED)
    except gi.repository.GLib.Error:
        return False


def find_all(root, match):
    """Every node under root (root included) for which match(node) holds."""
    found, stack = [], [root]
    while stack:
        node = stack.pop()
        if match(node):
            found.append(node)
        stack.extend(reversed(children(node)))
    return found


def find(root, match):
    hits = find_all(root, match)
    return hits[0] if hits else None


def by(role_name, node_name=None):
    return lambda n: role(n) == role_name and (node_name is None or name(n) == node_name)


def with_text(fragment):
    return lambda n: fragment in text(n)


def dump(root, depth=0, limit=400):
    """The tree as indented lines of role, name and text, for failure reports."""
    lines = []
    for node in [root]:
        lines.append("  " * depth + f"{role(node)} {name(node)!r} {text(node)[:80]!r}")
        if depth < 60:
            for child in children(node):
                lines.extend(dump(child, depth + 1, limit).splitlines())
    return "\n".join(lines[:limit])


def press(node):
    """Runs the node's first action (click / press). The web process may
    not answer when the press removes the pressed element (a dialog's close
    button), so a missing reply is not an error: callers wait for the effect
    they expect."""
    try:
        Atspi.Action.do_action(node, 0)
    except gi.repository.GLib.Error as error:
        if "Did not receive a reply" not in str(error):
            raise


def run_action(node, action_name):
    for i in range(Atspi.Action.get_n_actions(node)):
        if Atspi.Action.get_action_name(node, i) == action_name:
            return Atspi.Action.do_action(node, i)
    raise AssertionError(f"{role(node)} {name(node)!r} has no action {action_name}")


def set_text(node, value):
    Atspi.EditableText.set_text_contents(node, value)


# WebKit drops the script context that carries the page's messages and their
# answers after this many seconds without use, and makes a new one when next
# needed: an answer that comes later meets a new context.
SCRIPT_CONTEXT_IDLE = 10.0


class HoldsOpenDialog:
    """Mixed into e2e_test's Editor: its open dialog stays up for `hold`
    seconds once the files are picked (import_folder takes its screenshot of
    the dialog just before it accepts), so that the page's message waits that
    long for its answer."""
    hold = 0.0

    def shot(self, name, hold_still=True):
        if name == "open-dialog" and self.hold:
            time.sleep(self.hold)
        return super().shot(name, hold_still)


class Program:
    """The running program and its accessible application."""

    def __init__(self, argv, env=None):
        self.started = time.monotonic()
        # Files, not pipes: nobody reads while it runs, and a full pipe would
        # stall the program.
        self.output = tempfile.TemporaryFile()
        self.process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=self.output,
                                        stderr=subprocess.STDOUT)
        self.pid = self.process.pid

    def printed(self):
        """What the program wrote to standard output and error so far."""
        self.output.seek(0)
        return self.output.read().decode(errors="replace")

    # The first start of WebKit's helper processes can take long on a busy
    # machine (the export tests run beside the window tests); a program that
    # never shows still fails.
    START_TIMEOUT = 90.0

    def app(self):
        return wait_for(lambda: application(self.pid), "the program on the accessibility bus",
                        timeout=self.START_TIMEOUT)

    def top_levels(self):
        app = application(self.pid)
        return children(app) if app is not None else []

    def main_frame(self):
        return wait_for(lambda: next((t for t in self.top_levels() if by("frame", TITLE)(t)), None),
                        "the main window on the accessibility bus", timeout=self.START_TIMEOUT)

    def wait_node(self, match, what, root=None, timeout=30.0):
        def look():
            base = root if root is not None else application(self.pid)
            return find(base, match) if base is not None else None
        return wait_for(look, what, timeout)

    def wait_top_level(self, match, what, timeout=30.0):
        return wait_for(lambda: next((t for t in self.top_levels() if match(t) and showing(t)), None),
                        what, timeout)

    def wait_gone(self, match, what, timeout=30.0):
        wait_for(lambda: not any(match(t) and showing(t) for t in self.top_levels()), what, timeout)

    def press_until_gone(self, dialog, button, match, what, timeout=30.0):
        """Presses the dialog's button until the dialog is gone. The file
        chooser ignores its accept button while it still looks up a typed
        path, so one press may not be enough."""
        def attempt():
            if not any(match(t) and showing(t) for t in self.top_levels()):
                return True
            node = find(dialog, by("push button", button))
            try:
                if node is not None:
                    press(node)
            except gi.repository.GLib.Error:
                pass  # the dialog went away meanwhile
            return False
        wait_for(attempt, what, timeout, interval=0.25)

    def child_processes(self, command):
        """Pids of direct children of the program whose name is `command`."""
        return [pid for pid, (ppid, comm) in process_table().items() if ppid == self.pid and comm == command]

    def wait_exit(self, timeout=20.0):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired as expired:
            raise Timeout(f"the program did not end within {timeout:.0f} s") from expired

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def resident_kib(pid):
    """VmRSS of one process, in KiB."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def process_table():
    """{pid: (parent pid, command name)} of every process."""
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read()
        except OSError:
            continue
        comm = fields[fields.index("(") + 1:fields.rindex(")")]
        table[int(entry)] = (int(fields[fields.rindex(")") + 2:].split()[1]), comm)
    return table


def descendants(pid):
    """The pids of every process below pid."""
    table = process_table()
    found, frontier = [], [pid]
    while frontier:
        parent = frontier.pop()
        kids = [p for p, (pp, _) in table.items() if pp == parent]
        found.extend(kids)
        frontier.extend(kids)
    return found


def web_processes(pid):
    """The pids of WebKit's web processes below the program's pid."""
    table = process_table()
    return {child for child in descendants(pid) if table.get(child, (0, ""))[1].startswith("WebKitWebProces")}


def web_process_of(program):
    """The web process program of the WebKitGTK library that `program` loads."""
    libraries = subprocess.run(["ldd", program], capture_output=True, text=True, check=True).stdout
    for line in libraries.splitlines():
        if "libwebkit2gtk-4.1.so" in line and "=>" in line:
            library = os.path.realpath(line.split("=>")[1].split("(")[0].strip())
            return os.path.join(os.path.dirname(library), "webkit2gtk-4.1", "WebKitWebProcess")
    raise AssertionError("the program loads no libwebkit2gtk-4.1")


def can_make_mount_namespace():
    if os.geteuid() != 0:
        return False
    return subprocess.run(["unshare", "--mount", "true"], capture_output=True).returncode == 0


def with_bind_mount(source, target, argv):
    """argv run in a mount namespace of its own in which `source` (a file or a
    folder) stands in place of `target`; exec keeps the pid of the program."""
    return ["unshare", "--mount", "sh", "-c", 'mount --bind "$1" "$2" && shift 2 && exec "$@"', "sh", source, target,
            *argv]


def proportional_kib(pid):
    """Pss of one process, in KiB (shared pages split among their users)."""
    try:
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            for line in rollup:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0
