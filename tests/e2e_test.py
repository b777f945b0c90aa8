"""The whole editor, end to end, as a person uses it.

  e2e_test.py --program EXE --build-dir DIR

Starts the real program on its own Xvfb display and session bus, and works
through the page from the embedded assets with the pointer and the keyboard
(xdotool) and the accessibility tree (AT-SPI): imports generated media through
the native open dialog, arranges, moves and trims clips, sets volume, colour,
a crossfade and a text overlay, plays the preview, and exports through the
native save dialog with the real ffprobe and FFmpeg. The exported file is
checked with ffprobe and by decoded frames. Then the failure roads: an
emptied number field, a target that cannot be written, and closing the export
dialog while a render runs.

A screenshot of every step goes to DIR/e2e. Run by ctest with Debian's
/usr/bin/python3 (its gi has Atspi).
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_driver as w  # noqa: E402
from window_driver import Atspi  # noqa: E402

FRAME_WIDTH, FRAME_HEIGHT = 1920, 1080
PIXELS_PER_SECOND = 60  # the timeline's one scale
RED_NAME, TONE_NAME = "a red.mp4", "c tone.wav"

RED = (255, 0, 0)
# Red with its saturation taken away: a mid grey.
GREY = (76, 76, 76)


check = w.check


def close_to(colour, expected, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def xdotool(*args):
    return subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True, check=False).stdout


def extents(node):
    box = node.get_extents(Atspi.CoordType.SCREEN)
    return box.x, box.y, box.width, box.height


def centre(node):
    x, y, width, height = extents(node)
    return x + width // 2, y + height // 2


def click_at(x, y):
    xdotool("mousemove", "--sync", x, y, "click", "1")


def click(node):
    click_at(*centre(node))


def drag(start, end, steps=12):
    """A real pointer drag: press at start, move there in steps, release."""
    (x0, y0), (x1, y1) = start, end
    xdotool("mousemove", "--sync", x0, y0, "mousedown", "1")
    for i in range(1, steps + 1):
        xdotool("mousemove", "--sync", x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps)
    xdotool("mouseup", "1")


def pixel(png, x, y):
    out = subprocess.run(["/usr/bin/convert", png, "-format", f"%[fx:int(255*p{{{x},{y}}}.r)],"
                          f"%[fx:int(255*p{{{x},{y}}}.g)],%[fx:int(255*p{{{x},{y}}}.b)]", "info:"],
                         capture_output=True, text=True, check=True).stdout
    return tuple(int(v) for v in out.split(","))


class Editor:
    """The running program, its page and the native dialogs it opens."""

    def __init__(self, program_path, env, shots):
        self.program = w.Program([program_path], env=env)
        self.shots = shots
        self.count = 0

    # --- steps and evidence

    def step(self, description):
        w.step(description)

    def shot(self, name, hold_still=True):
        """A screenshot once the screen holds still: the web view paints a
        change a frame or more after its accessibility tree shows it. While
        a video plays the screen never holds still; then at once."""
        self.count += 1
        path = os.path.join(self.shots, f"{self.count:02d}-{name}.png")
        if not hold_still:
            w.screenshot(path)
            return path
        previous = [None]

        def still():
            w.screenshot(path)
            with open(path, "rb") as f:
                picture = f.read()
            same, previous[0] = picture == previous[0], picture
            return same
        w.wait_for(still, f"the screen to hold still for {name}", timeout=15, interval=0.1)
        return path

    def report_failure(self, hold_still=True):
        """Prints what a failed run leaves to read: the program's output and
        its accessibility tree; and takes a last screenshot."""
        print("program output:\n" + self.program.printed(), file=sys.stderr)
        app = w.application(self.program.pid)
        if app is not None:
            print("accessibility tree:\n" + w.dump(app), file=sys.stderr)
        try:
            self.shot("failure", hold_still=hold_still)
        except Exception:  # noqa: BLE001 - the failure itself matters more
            pass

    # --- the page

    def start(self):
        self.frame = self.program.main_frame()
        self.window = w.wait_for(lambda: w.find_window(self.program.pid), "the main window")
        self.node(w.by("push button", "Export"), "the page's Export button")

    def node(self, match, what, root=None, timeout=30.0):
        return self.program.wait_node(match, what, root=root if root is not None else self.frame, timeout=timeout)

    def button(self, caption, root=None):
        return self.node(w.by("push button", caption), f"the button {caption!r}", root)

    def press(self, caption, root=None):
        w.press(self.button(caption, root))

    def wait_text(self, fragment, root=None, timeout=30.0):
        return self.node(w.with_text(fragment), f"the text {fragment!r}", root, timeout)

    def focus_window(self):
        xdotool("windowfocus", "--sync", self.window)

    def type_into(self, field, text):
        """Clicks into a field, selects what it holds and types over it."""
        self.focus_window()
        click(field)
        xdotool("key", "ctrl+a")
        if text:
            xdotool("type", "--delay", 10, text)
        else:
            xdotool("key", "BackSpace")

    def choose(self, combo, caption):
        """Opens a select's popup with the pointer and clicks the option."""
        click(combo)
        popup = self.program.wait_top_level(lambda t: w.role(t) == "window", "the select's popup")
        option = w.wait_for(lambda: w.find(popup, w.by("table cell", caption)), f"the option {caption!r}")
        click(option)
        self.program.wait_gone(lambda t: w.role(t) == "window", "the popup to close")

    def slider(self, caption):
        return self.node(lambda n: w.role(n) == "slider" and w.name(n).startswith(caption + " "),
                         f"the slider {caption!r}")

    def set_slider(self, caption, value, shown):
        """Sets a range input; the page gets its input event and shows the value."""
        slider = self.slider(caption)
        check(Atspi.Value.set_current_value(slider, value), f"the slider {caption!r} took no value")
        self.node(lambda n: w.role(n) == "slider" and w.name(n).endswith(" " + shown)
                  and w.name(n).startswith(caption + " "), f"{caption} showing {shown}")

    def inspector(self):
        return self.node(lambda n: w.role(n) == "landmark" and w.find(n, w.by("heading", "EIGENSCHAFTEN")),
                         "the clip inspector")

    # --- the timeline, read from the trim handles' places on screen

    def clip_boxes(self):
        """[(left, top, right, bottom)] of every clip box on screen, by rows
        top to bottom, left to right within a row."""
        handles = w.find_all(self.frame, lambda n: w.role(n) == "section" and 0 < extents(n)[2] <= 12
                             and 30 <= extents(n)[3] <= 60)
        boxes = []
        for left, right in zip(handles[0::2], handles[1::2]):
            lx, ly, _, lh = extents(left)
            rx, _, rw, _ = extents(right)
            boxes.append((lx, ly, rx + rw, ly + lh))
        return sorted(boxes, key=lambda b: (b[1], b[0]))

    def wait_boxes(self, count, what):
        return w.wait_for(lambda: (lambda b: b if len(b) == count else None)(self.clip_boxes()), what)

    def playhead_x(self):
        line = w.find(self.frame, lambda n: w.role(n) == "section" and extents(n)[2] <= 4 and extents(n)[3] > 1000)
        return extents(line)[0] if line is not None else None

    # --- the native dialogs, typed through their location field

    def dialog_window(self, title):
        return w.wait_for(lambda: (xdotool("search", "--onlyvisible", "--pid", self.program.pid,
                                           "--name", f"^{title}$").split() or [None])[0], f"the window {title!r}")

    def type_save_path(self, path):
        """Types the whole path over the proposed name in the save dialog's
        name field and accepts it with Return."""
        title = "Save File"
        window = self.dialog_window(title)
        save = self.program.wait_top_level(w.by("file chooser", title), "the save dialog")
        xdotool("windowfocus", "--sync", window)
        entry = self.program.wait_node(lambda n: w.role(n) == "text" and w.showing(n), "the name field", root=save)
        check(w.text(entry) == "export.mp4", f"the proposed name {w.text(entry)!r}")
        xdotool("key", "ctrl+a")
        xdotool("type", "--delay", 5, path)
        w.wait_for(lambda: w.text(entry) == path, f"the typed path {path}")

        # The chooser ignores Return while it still looks up the typed
        # folder, so Return is pressed again until the dialog goes. The key
        # goes to the dialog's own window, never to the editor behind it.
        def accepted():
            if not any(w.by("file chooser", title)(t) and w.showing(t) for t in self.program.top_levels()):
                return True
            xdotool("key", "--window", window, "Return")
            return False
        w.wait_for(accepted, f"the save dialog to accept {path}", interval=1.0)

    def import_folder(self, folder, count):
        """Opens the folder in the open dialog through its location field,
        picks all of its `count` files (a click on the first, a shift-click
        on the last) and opens them."""
        self.press("+ Importieren")
        dialog = self.program.wait_top_level(w.by("file chooser", "Open Files"), "the open dialog")
        window = self.dialog_window("Open Files")
        xdotool("windowfocus", "--sync", window)
        xdotool("key", "ctrl+l")
        entry = self.program.wait_node(lambda n: w.role(n) == "text" and w.showing(n), "the location field",
                                       root=dialog)
        location = folder + "/"
        xdotool("type", "--delay", 5, location)
        w.wait_for(lambda: w.text(entry) == location, f"the typed folder {location}")

        def rows():
            table = w.find(dialog, w.by("table", "Files"))
            if table is None:
                return []
            nodes = w.children(table)
            headers = [w.name(n) for n in nodes if w.role(n) == "table column header"]
            if "Location" in headers or not headers:  # still the recent files
                return []
            cells = [n for n in nodes if w.role(n) == "table cell"]
            return [cells[i:i + len(headers)] for i in range(0, len(cells), len(headers))]

        def shown():
            if len(rows()) == count:
                return True
            xdotool("key", "--window", window, "Return")  # ignored while the folder is looked up
            return False
        w.wait_for(shown, f"the folder {folder} in the open dialog", interval=1.0)

        def selected():
            return [r for r in rows() if r[0].get_state_set().contains(Atspi.StateType.SELECTED)]

        # Without a window manager the click does not move the keyboard
        # focus from the location field to the list, and the list then
        # ignores the shift-click: the list is given the focus first.
        Atspi.Component.grab_focus(w.find(dialog, w.by("table", "Files")))
        click(rows()[0][0])
        w.wait_for(lambda: len(selected()) == 1, "the first file to be selected")

        def all_picked():
            if len(selected()) == count:
                return True
            xdotool("mousemove", "--sync", *centre(rows()[-1][0]))
            xdotool("keydown", "shift")
            xdotool("click", "1")
            xdotool("keyup", "shift")
            return False
        w.wait_for(all_picked, f"all {count} files to be selected", interval=0.5)
        self.shot("open-dialog")
        self.program.press_until_gone(dialog, "Open", w.by("file chooser", "Open Files"), "the open dialog to accept")

    def choose_target(self, dialog, path):
        self.press("Zielpfad wählen...", dialog)
        save = self.program.wait_top_level(w.by("file chooser", "Save File"), "the save dialog")
        check(w.find(save, w.by("combo box", "MP4")) is not None, "the save dialog's filter MP4")
        self.type_save_path(path)

    def export_dialog(self):
        return self.node(w.by("dialog", "Exportieren"), "the export dialog")


# --- fixtures and the exported file -------------------------------------------

def make_fixtures(build_dir, folder):
    """A folder of three media files, in the dialog's order by name: a red
    video with sound, a file that no probe can read, a tone."""
    folder = os.path.join(folder, "media")
    os.makedirs(folder)
    ffmpeg = os.path.join(build_dir, "ffmpeg")
    red = os.path.join(folder, RED_NAME)
    subprocess.run([ffmpeg, "-v", "error", "-y", "-f", "lavfi", "-i", "color=red:size=640x360:rate=30",
                    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", "3",
                    "-pix_fmt", "yuv420p", "-c:v", "libx264", "-c:a", "aac", red], check=True)
    tone = os.path.join(folder, TONE_NAME)
    subprocess.run([ffmpeg, "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=660:sample_rate=48000",
                    "-t", "2", tone], check=True)
    broken = os.path.join(folder, "b broken.mkv")
    with open(broken, "wb") as f:
        f.write(b"no media in here\n")
    return folder, broken


def probe(build_dir, path):
    out = subprocess.run([os.path.join(build_dir, "ffprobe"), "-v", "error", "-show_entries",
                          "stream=codec_type,codec_name,width,height:format=duration", "-of", "default=nw=1", path],
                         capture_output=True, text=True, check=True).stdout
    return dict(line.split("=", 1) for line in out.splitlines() if "=" in line), out


def frame_at(build_dir, path, seconds):
    """The decoded frame at a time as rgb24 bytes."""
    return subprocess.run([os.path.join(build_dir, "ffmpeg"), "-v", "error", "-ss", str(seconds), "-i", path,
                           "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                          capture_output=True, check=True).stdout


def save_frame(build_dir, path, seconds, png):
    subprocess.run([os.path.join(build_dir, "ffmpeg"), "-v", "error", "-y", "-ss", str(seconds), "-i", path,
                    "-frames:v", "1", "-vf", "scale=640:-2", png], check=True)


def rgb(frame, x, y):
    offset = (y * FRAME_WIDTH + x) * 3
    return tuple(frame[offset:offset + 3])


def white_pixels(frame, x0, y0, x1, y1):
    return sum(1 for y in range(y0, y1, 2) for x in range(x0, x1, 2) if min(rgb(frame, x, y)) > 200)


# --- the roads -----------------------------------------------------------------

def import_media(editor, media, broken):
    editor.step("import: three files picked in the open dialog; the unreadable one shows its message box, "
                "and the import goes on")
    editor.import_folder(media, 3)
    alert = editor.program.wait_top_level(w.by("alert"), "the message box")
    check(w.find(alert, w.with_text("Konnte Datei nicht lesen: " + broken)) is not None,
          "the message box names the unreadable file")
    # The third file is probed while the message box is still open.
    editor.wait_text("2.0s")
    names = [w.text(n) for n in w.find_all(editor.frame, lambda n: w.text(n) in (RED_NAME, TONE_NAME))]
    check(names == [RED_NAME, TONE_NAME], f"the media list holds {names}")
    editor.wait_text("3.0s · 640x360")
    check(w.find(editor.frame, w.with_text("broken.mkv")) is None, "the unreadable file was listed")
    check(any(w.showing(t) for t in editor.program.top_levels() if w.by("alert")(t)), "the message box closed")
    editor.shot("unreadable-file")
    w.press(w.find(alert, w.by("push button", "OK")))
    editor.program.wait_gone(w.by("alert"), "the message box to close")


def media_buttons(editor, file_name):
    """The add buttons of one media entry, by caption."""
    nodes = w.find_all(editor.frame, lambda n: w.text(n) == file_name or w.role(n) == "push button")
    start = next(i for i, n in enumerate(nodes) if w.text(n) == file_name)
    buttons = {}
    for n in nodes[start + 1:]:
        caption = w.name(n)
        if not caption.startswith("+ ") or caption in buttons:
            break
        buttons[caption] = n
    return buttons


def arrange(editor):
    editor.step("arrange: a new track Video 2; clips on Video 1 (twice), Audio 1 and Video 2")
    editor.press("+ Video-Spur")
    editor.node(lambda n: w.role(n) == "push button" and w.name(n) == "+ Video 2", "the button + Video 2")
    for caption in ("+ Video 1", "+ Video 1", "+ Video 2"):
        w.press(media_buttons(editor, RED_NAME)[caption])
    w.press(media_buttons(editor, TONE_NAME)["+ Audio 1"])
    boxes = editor.wait_boxes(4, "four clip boxes")
    # Rows: Video 1 (two clips of 3 s), Audio 1 (2 s), Video 2 (3 s).
    widths = [b[2] - b[0] for b in boxes]
    lengths = [3, 3, 2, 3]
    check(all(abs(a - b * PIXELS_PER_SECOND) <= 2 for a, b in zip(widths, lengths)), f"clip widths {widths}")
    check(abs(boxes[1][0] - boxes[0][0] - 3 * PIXELS_PER_SECOND) <= 2, f"the second clip follows the first: {boxes}")
    editor.shot("clips-placed")
    return boxes


def move_and_trim(editor, boxes):
    top = boxes[3]
    editor.step("move: the clip on Video 2 dragged 1 s to the right")
    middle_y = (top[1] + top[3]) // 2
    drag(((top[0] + top[2]) // 2, middle_y), ((top[0] + top[2]) // 2 + PIXELS_PER_SECOND, middle_y))
    w.wait_for(lambda: abs(editor.clip_boxes()[3][0] - (top[0] + PIXELS_PER_SECOND)) <= 2, "the moved clip at 1 s")
    editor.inspector()
    editor.button("Clip löschen")  # the pressed clip is the selection now
    moved = editor.clip_boxes()[3]

    editor.step("trim: the same clip trimmed by 1.5 s at its right edge")
    handle_x = moved[2] - 4
    shift = round(1.5 * PIXELS_PER_SECOND)
    drag((handle_x, middle_y), (handle_x - shift, middle_y))
    w.wait_for(lambda: abs(editor.clip_boxes()[3][2] - (moved[2] - shift)) <= 2, "the trimmed clip ending at 2.5 s")
    check(abs(editor.clip_boxes()[3][0] - moved[0]) <= 1, "the trim moved the clip's left edge")
    editor.shot("moved-and-trimmed")
    return editor.clip_boxes()


def select_clip(editor, box):
    click_at((box[0] + box[2]) // 2, (box[1] + box[3]) // 2)
    editor.button("Clip löschen")


def set_clip_values(editor, boxes):
    _, second, audio, top = boxes
    editor.step("inspector: the tone's volume at 0.50")
    select_clip(editor, audio)
    editor.set_slider("Lautstärke", 0.5, "0.50")

    editor.step("inspector: the second video clip without colour, with a crossfade")
    select_clip(editor, second)
    editor.set_slider("Sättigung", -1, "-1.00")
    combo = editor.node(w.by("combo box"), "the transition choice", editor.inspector())
    editor.choose(combo, "Überblendung")
    editor.slider("Dauer (s)")
    editor.wait_text("crossfade")  # the badge on the clip box

    editor.step("inspector: a text overlay on the clip of Video 2")
    select_clip(editor, top)
    editor.press("+ Text hinzufügen")
    field = editor.node(w.by("entry", "Text"), "the overlay's text field", editor.inspector())
    editor.type_into(field, "E2E")
    editor.node(lambda n: w.role(n) == "entry" and w.text(n) == "E2E", "the typed overlay text")
    editor.shot("inspector")


def play_preview(editor):
    editor.step("preview: ▶ Play moves the playhead while the video plays")
    start_x = editor.playhead_x()
    editor.press("▶ Play")
    editor.button("⏸ Pause")
    # A second and a half of playback, as the element reports its time.
    w.wait_for(lambda: (editor.playhead_x() or 0) >= start_x + 1.5 * PIXELS_PER_SECOND, "the playhead to move 1.5 s",
               timeout=30)
    video = editor.node(w.by("video"), "the video element")
    shot = editor.shot("preview-playing", hold_still=False)
    x, y = centre(video)
    check(close_to(pixel(shot, x, y), RED), f"the preview shows {pixel(shot, x, y)} at its centre, not red")
    # Playback stops by itself at the last clip's end; else it is paused here.
    pause = w.find(editor.frame, w.by("push button", "⏸ Pause"))
    if pause is not None:
        w.press(pause)
    editor.button("▶ Play")


def run_export(editor, codec, quality, target):
    editor.press("Export")
    dialog = editor.export_dialog()
    codec_box, quality_box = w.find_all(dialog, w.by("combo box"))[:2]
    editor.choose(codec_box, codec)
    editor.choose(quality_box, quality)
    editor.choose_target(dialog, target)
    start = editor.button("Export starten", dialog)
    w.wait_for(lambda: w.enabled(start), "Export starten to be enabled")
    w.press(start)
    return dialog


def export_main_road(editor, build_dir, folder):
    editor.step("export: H.265, Hoch, target from the save dialog; the bar moves to success")
    target = os.path.join(folder, "main road.mp4")
    dialog = run_export(editor, "H.265 (kleinere Datei)", "Hoch", target)
    seen = set()

    def finished():
        for node in w.find_all(dialog, lambda n: re.fullmatch(r"\d+%", w.text(n) or "")):
            seen.add(int(w.text(node)[:-1]))
        return w.find(dialog, w.with_text("Export erfolgreich: " + target))
    w.wait_for(finished, "Export erfolgreich", timeout=180, interval=0.02)
    check(any(0 < p < 100 for p in seen), f"the bar showed only {sorted(seen)}")
    editor.shot("export-succeeded")
    w.press(editor.button("Schließen", dialog))
    w.wait_for(lambda: w.find(editor.frame, w.by("dialog", "Exportieren")) is None, "the dialog to close")

    editor.step("the exported file: HEVC, 1920x1080, 6 s; frames show the expected clips")
    streams, text = probe(build_dir, target)
    check("codec_name=hevc" in text and "codec_name=aac" in text, f"streams:\n{text}")
    check(streams.get("width") == "1920" and streams.get("height") == "1080", f"frame size:\n{text}")
    check(abs(float(streams["duration"]) - 6.0) < 0.15, f"duration {streams['duration']}")
    text_box = (800, 850, 1120, 1000)  # around the overlay's place, x 0.5 and y 0.85
    cases = [
        # seconds, expected centre colour, overlay text drawn
        (0.5, RED, False),  # only the first clip of Video 1
        (2.0, RED, True),  # the moved and trimmed clip of Video 2 on top, with its text
        (5.0, GREY, False),  # the second clip of Video 1, without colour
    ]
    for seconds, colour, with_text in cases:
        frame = frame_at(build_dir, target, seconds)
        save_frame(build_dir, target, seconds, os.path.join(editor.shots, f"frame-{seconds}s.png"))
        got = rgb(frame, FRAME_WIDTH // 2, FRAME_HEIGHT // 3)
        print(f"frame at {seconds} s: centre {got}")
        check(close_to(got, colour), f"at {seconds} s the centre is {got}, expected about {colour}")
        white = white_pixels(frame, *text_box)
        check((white > 50) == with_text, f"at {seconds} s {white} white pixels where the overlay text goes")
    # Both red clips come from one file: the upper one must end at its own
    # end and not run on over the fade into the grey clip.
    got = rgb(frame_at(build_dir, target, 3.25), FRAME_WIDTH // 2, FRAME_HEIGHT // 3)
    check(not close_to(got, RED), f"at 3.25 s the centre is {got}: the upper clip runs on past its end")


def empty_number_field(editor, folder, boxes):
    editor.step("failure: an emptied number field makes the export fail with the reader's message")
    select_clip(editor, boxes[3])
    x_field = editor.node(lambda n: w.role(n) == "entry" and w.name(n).startswith("X "), "the overlay's X field",
                          editor.inspector())
    editor.type_into(x_field, "")
    editor.node(lambda n: w.role(n) == "entry" and w.name(n).split(" ")[0] == "X" and w.text(n) == "",
                "the emptied X field")
    dialog = run_export(editor, "H.264 (kompatibel)", "Niedrig", os.path.join(folder, "never.mp4"))
    error = editor.node(w.with_text("invalid project JSON: "), "the reader's message", dialog)
    message = w.text(error)
    check(re.fullmatch(r"invalid project JSON: .+ at line \d+ column \d+", message), f"message {message!r}")
    check(w.find(dialog, w.with_text("Export erfolgreich")) is None, "success shown beside the error")
    check(not os.path.exists(os.path.join(folder, "never.mp4")), "a file was written")
    editor.shot("invalid-project")
    w.press(editor.button("Schließen", dialog))
    w.wait_for(lambda: w.find(editor.frame, w.by("dialog", "Exportieren")) is None, "the dialog to close")
    editor.type_into(editor.node(lambda n: w.role(n) == "entry" and w.name(n).split(" ")[0] == "X", "the X field"),
                     "0.5")
    editor.node(lambda n: w.role(n) == "entry" and w.name(n) == "X 0.5", "the X field at 0.5 again")


def unwritable_target(editor):
    editor.step("failure: a target that cannot be written shows why")
    # Not even root can make a file in /proc: the export's file beside the
    # target cannot be made, before FFmpeg starts.
    dialog = run_export(editor, "H.264 (kompatibel)", "Niedrig", "/proc/tavelmoor-e2e.mp4")
    error = editor.node(w.with_text("failed to create the export's file beside "), "the failure", dialog, timeout=60)
    check("tavelmoor-e2e.mp4" in w.text(error), f"the failure names no file: {w.text(error)!r}")
    # The message, which names the cause, comes first.
    cause = "failed to create the export's file beside \"/proc/tavelmoor-e2e.mp4\": No such file or directory"
    paragraphs = [w.text(n) for n in w.find_all(dialog, w.by("paragraph"))]
    check(paragraphs[:1] == [cause], f"the dialog's messages begin with {paragraphs[:1]}, not the cause")
    editor.button("Export starten", dialog)
    editor.shot("unwritable-target")
    w.press(editor.button("Schließen", dialog))
    w.wait_for(lambda: w.find(editor.frame, w.by("dialog", "Exportieren")) is None, "the dialog to close")


def close_during_export(editor, build_dir, folder):
    editor.step("closing the dialog during an export: a fresh dialog, the first export finishes")
    target = os.path.join(folder, "closed early.mp4")
    dialog = run_export(editor, "H.265 (kleinere Datei)", "Hoch", target)
    editor.button("Rendert...", dialog)
    w.wait_for(lambda: editor.program.child_processes("ffmpeg"), "FFmpeg to run")
    w.press(editor.button("Schließen", dialog))
    w.wait_for(lambda: w.find(editor.frame, w.by("dialog", "Exportieren")) is None, "the dialog to close")
    editor.press("Export")
    fresh = editor.export_dialog()
    # No target (the start is disabled), no bar, no message.
    check(not w.enabled(editor.button("Export starten", fresh)), "Export starten enabled without a target")
    check(w.find(fresh, lambda n: re.fullmatch(r"\d+%", w.text(n) or "")) is None, "a progress bar in the fresh dialog")
    check(w.find(fresh, w.with_text("Export erfolgreich")) is None and
          w.find(fresh, w.with_text("exited")) is None, "a message in the fresh dialog")
    editor.shot("fresh-dialog-while-rendering")
    # The first export goes on (in one FFmpeg run or several, one after the
    # other); its file takes the target's place once it has been checked.
    check(editor.program.child_processes("ffmpeg") or os.path.exists(target), "the first render stopped")
    w.wait_for(lambda: os.path.exists(target) and not editor.program.child_processes("ffmpeg"),
               "the first render to end and its file to take the target's place", timeout=180)
    streams, text = probe(build_dir, target)
    check("codec_name=hevc" in text and abs(float(streams["duration"]) - 6.0) < 0.15, f"its file:\n{text}")
    check(w.find(fresh, w.with_text("Export erfolgreich")) is None, "the fresh dialog showed the first render")
    w.press(editor.button("Schließen", fresh))


def run_with_editor(program_path, build_dir, name, run, hold_still=True):
    """Starts the program with its data in a fresh folder (GTK's recent
    files and settings and the web view's data stay there), runs
    run(editor, folder) and reports a failure. Screenshots go to
    build_dir/name; hold_still as for Editor.shot of the failure."""
    shots = os.path.join(build_dir, name)
    shutil.rmtree(shots, ignore_errors=True)
    os.makedirs(shots)
    folder = tempfile.mkdtemp(prefix=f"tavelmoor-{name}-")
    editor = Editor(program_path, w.isolated_env(folder), shots)
    try:
        run(editor, folder)
    except BaseException:
        editor.report_failure(hold_still)
        raise
    finally:
        editor.program.stop()
        shutil.rmtree(folder, ignore_errors=True)
    print(f"screenshots: {shots}")


def run_all(program_path, build_dir):
    def run(editor, folder):
        media, broken = make_fixtures(build_dir, folder)
        editor.step("start: the window shows the editor's page")
        editor.start()
        editor.shot("started")
        import_media(editor, media, broken)
        boxes = move_and_trim(editor, arrange(editor))
        set_clip_values(editor, boxes)
        play_preview(editor)
        export_main_road(editor, build_dir, folder)
        empty_number_field(editor, folder, boxes)
        unwritable_target(editor)
        close_during_export(editor, build_dir, folder)
    run_with_editor(program_path, build_dir, "e2e", run)


def main():
    return w.session_main(run_all, __file__)


if __name__ == "__main__":
    sys.exit(main())
