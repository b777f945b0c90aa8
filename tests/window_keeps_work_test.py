"""The real window keeps the user's work: no menu item reloads the page, no
gesture outlives the buttons that started it, and no key pressed in the
export dialog reaches the clip behind it.

  window_keeps_work_test.py --program EXE --build-dir DIR

Starts the editor on its own Xvfb display and session bus, imports one
generated clip through the native open dialog and places it, then works with
the pointer's secondary button (xdotool) as a new user would: on a clip, on
the page's background, in a text field, and in the middle of a drag; then
Tab and Shift+Tab round the export dialog and Space. What
shows is read from the accessibility tree (AT-SPI): the web view's context
menu is a top-level popup of its own. Screenshots go to DIR/keeps-work.
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_driver as w  # noqa: E402
import e2e_test as e2e  # noqa: E402

check = w.check
CLIP_NAME = "clip.mp4"
PIXELS_PER_SECOND = e2e.PIXELS_PER_SECOND


def menus(editor):
    """The popup menus on screen, each as the list of its item names."""
    found = []
    for top in editor.program.top_levels():
        if w.role(top) == "window" and w.showing(top):
            items = w.find_all(top, lambda n: w.role(n) in ("menu item", "check menu item"))
            if items:
                found.append([w.name(item) for item in items])
    return found


def no_menu_shows(editor, what, settle=1.5):
    """Waits a while: a menu that shows in that time fails the check."""
    deadline = time.monotonic() + settle
    while time.monotonic() < deadline:
        shown = menus(editor)
        check(not shown, f"{what}: a menu shows with {shown}")
        time.sleep(0.1)


def right_click_at(x, y):
    e2e.xdotool("mousemove", "--sync", x, y, "click", "3")


def box_middle(box):
    return (box[0] + box[2]) // 2, (box[1] + box[3]) // 2


def the_box(editor):
    return editor.wait_boxes(1, "the clip box")[0]


def wander(points):
    for x, y in points:
        e2e.xdotool("mousemove", "--sync", x, y)
        time.sleep(0.05)


def check_box_stays(editor, box, what):
    # The page draws a move within a frame; give it a few.
    time.sleep(0.3)
    now = the_box(editor)
    check(abs(now[0] - box[0]) <= 1 and abs(now[2] - box[2]) <= 1, f"{what}: the clip went from {box} to {now}")


def run_all(program_path, build_dir):
    def run(editor, folder):
        media = os.path.join(folder, "media")
        os.makedirs(media)
        subprocess.run([os.path.join(build_dir, "ffmpeg"), "-v", "error", "-y", "-f", "lavfi", "-i",
                        "color=blue:size=320x180:rate=30", "-t", "4", "-pix_fmt", "yuv420p", "-c:v", "libx264",
                        os.path.join(media, CLIP_NAME)], check=True)
        run_steps(editor, media)
    e2e.run_with_editor(program_path, build_dir, "keeps-work", run, hold_still=False)


def run_steps(editor, media):
    editor.step("start: a clip imported through the open dialog and placed on Video 1")
    editor.start()
    editor.import_folder(media, 1)
    editor.wait_text("4.0s · 320x180")
    w.press(e2e.media_buttons(editor, CLIP_NAME)["+ Video 1"])
    box = the_box(editor)
    editor.focus_window()

    box = the_box(editor)

    editor.step("a right-click on a clip shows no menu, selects nothing, and the clip does not follow the pointer")
    right_click_at(*box_middle(box))
    no_menu_shows(editor, "right-click on the clip")
    check(w.find(editor.frame, w.by("push button", "Clip löschen")) is None, "the right-click selected the clip")
    inspector = editor.node(lambda n: w.role(n) == "landmark" and w.find(n, w.by("heading", "EIGENSCHAFTEN")),
                            "the clip inspector")
    ix, iy, iw, ih = e2e.extents(inspector)
    wander([(box[2] + 200, box_middle(box)[1]), (box[2] + 400, box[1]), (ix + iw // 2, iy + ih // 2)])
    check_box_stays(editor, box, "after the right-click")

    editor.step("a right press held over a clip and moved drags nothing")
    x, y = box_middle(box)
    e2e.xdotool("mousemove", "--sync", x, y, "mousedown", "3")
    wander([(x + 30, y), (x + 90, y), (x + 150, y)])
    e2e.xdotool("mouseup", "3")
    no_menu_shows(editor, "right press on the clip", settle=0.5)
    check_box_stays(editor, box, "after the right-button drag")

    editor.step("a right-click on the page's background shows no menu (no Back, Forward, Stop, Reload)")
    preview = editor.node(w.by("heading", "VORSCHAU"), "the preview's title")
    px, py, pw, ph = e2e.extents(preview)
    for spot in ((px + pw + 40, py + ph // 2), (box[2] + 300, box_middle(box)[1])):
        right_click_at(*spot)
        no_menu_shows(editor, f"right-click at {spot}")

    editor.step("a right-click in a text field shows only cut, copy and paste; the project stays")
    name_field = editor.node(w.by("entry", "Projektname"), "the project name")
    right_click_at(*e2e.centre(name_field))
    items = w.wait_for(lambda: (menus(editor) or [None])[0], "the text field's menu")
    editor.shot("text-field-menu", hold_still=False)
    for wanted in ("Cut", "Copy", "Paste"):
        check(any(wanted in item for item in items), f"the menu has no {wanted}: {items}")
    for unwanted in ("Back", "Forward", "Stop", "Reload"):
        check(not any(unwanted in item for item in items), f"the menu has {unwanted}: {items}")
    e2e.xdotool("key", "Escape")
    w.wait_for(lambda: not menus(editor), "the menu to close")
    check(w.text(name_field) == "Neues Projekt", f"the project name is {w.text(name_field)!r}")
    the_box(editor)
    editor.wait_text(CLIP_NAME)

    editor.step("after the menu, a drag with the primary button moves the clip, and the release ends it")
    box = the_box(editor)
    x, y = box_middle(box)
    e2e.drag((x, y), (x + PIXELS_PER_SECOND, y), steps=6)
    w.wait_for(lambda: abs(the_box(editor)[0] - (box[0] + PIXELS_PER_SECOND)) <= 2, "the clip moved by 1 s")
    moved = the_box(editor)
    wander([(x + 300, y), (x - 100, y)])
    check_box_stays(editor, moved, "after the release")

    editor.step("a right-click in the middle of a drag: once the buttons are up, the clip stays where it was left")
    box = the_box(editor)
    x, y = box_middle(box)
    e2e.xdotool("mousemove", "--sync", x, y, "mousedown", "1")
    wander([(x + 20, y), (x + PIXELS_PER_SECOND, y)])
    w.wait_for(lambda: abs(the_box(editor)[0] - (box[0] + PIXELS_PER_SECOND)) <= 2, "the clip to follow the drag")
    e2e.xdotool("click", "3")
    e2e.xdotool("mouseup", "1")
    time.sleep(0.5)
    if menus(editor):
        e2e.xdotool("key", "Escape")
        w.wait_for(lambda: not menus(editor), "the menu to close")
    e2e.xdotool("mousemove", "--sync", x + PIXELS_PER_SECOND, y)
    left = the_box(editor)
    wander([(x + 200, y), (x + 400, y + 40), (ix + iw // 2, iy + ih // 2)])
    check_box_stays(editor, left, "after the drag's buttons went up")
    # For the record only: the text field's caret from the step before may
    # keep blinking, so the screen need not hold still first.
    editor.shot("after-drag", hold_still=False)

    check_focus_stays_in_export_dialog(editor)


def focused(root):
    """The node under root that has the keyboard focus, or None."""
    def has_focus(node):
        try:
            return node.get_state_set().contains(w.Atspi.StateType.FOCUSED)
        except w.gi.repository.GLib.Error:
            return False
    # The web view itself has the focus too; the page's element is the
    # innermost.
    hits = w.find_all(root, has_focus)
    return hits[-1] if hits else None


def check_focus_stays_in_export_dialog(editor):
    # This web view reports Shift+Tab with key "Unidentified" and code "Tab".
    for keys, what in (("shift+Tab", "Shift+Tab"), ("Tab", "Tab")):
        editor.step(f"with a clip selected, {what} nine times and Space in the export dialog: the focus "
                    "stays in the dialog and the clip behind it stays")
        e2e.click_at(*box_middle(the_box(editor)))
        editor.button("Clip löschen")
        editor.press("Export")
        dialog = editor.export_dialog()
        editor.focus_window()
        w.wait_for(lambda: focused(editor.frame) is not None, "the focus in the page")
        for _ in range(9):
            e2e.xdotool("key", keys)
            time.sleep(0.1)
        time.sleep(0.3)
        if focused(dialog) is None:
            node = focused(editor.frame)
            check(False, f"after nine {what} the focus is outside the dialog, on "
                         f"{w.role(node) if node else None} {w.name(node) if node else None!r}")
        editor.shot(f"focus-after-{what}")
        e2e.xdotool("key", "space")
        time.sleep(0.5)
        # Space pressed whatever has the focus in the dialog: a select opens
        # its popup, which is closed first.
        if any(w.role(t) == "window" and w.showing(t) for t in editor.program.top_levels()):
            e2e.xdotool("key", "Escape")
            editor.program.wait_gone(lambda t: w.role(t) == "window", "the select's popup to close")
        # A save dialog that Space opened is cancelled, and the dialog closed:
        # while it is open the page behind it is hidden from the
        # accessibility tree.
        save = next((t for t in editor.program.top_levels() if w.by("file chooser", "Save File")(t)), None)
        if save is not None:
            w.press(w.find(save, w.by("push button", "Cancel")))
            editor.program.wait_gone(w.by("file chooser", "Save File"), "the save dialog to close")
        if w.find(editor.frame, w.by("dialog", "Exportieren")) is not None:
            w.press(editor.button("Schließen", dialog))
        w.wait_for(lambda: w.find(editor.frame, w.by("dialog", "Exportieren")) is None, "the dialog to close")
        the_box(editor)
        check(len(editor.clip_boxes()) == 1, "the clip behind the dialog was deleted")


def main():
    return w.session_main(run_all, __file__)


if __name__ == "__main__":
    sys.exit(main())
