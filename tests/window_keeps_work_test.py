"""The real window keeps the user's work: no menu item reloads the page, and
no gesture outlives the buttons that started it.

  window_keeps_work_test.py --program EXE --build-dir DIR

Starts the editor on its own Xvfb display and session bus, imports one
generated clip through the native open dialog and places it, then works with
the pointer's secondary button (xdotool) as a new user would: on a clip, on
the page's background, in a text field, and in the middle of a drag. What
shows is read from the accessibility tree (AT-SPI): the web view's context
menu is a top-level popup of its own. Screenshots go to DIR/keeps-work.
"""

import os
import shutil
import sys
import tempfile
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
    shots = os.path.join(build_dir, "keeps-work")
    shutil.rmtree(shots, ignore_errors=True)
    os.makedirs(shots)
    folder = tempfile.mkdtemp(prefix="tavelmoor-keeps-work-")
    env = w.isolated_env(folder)
    media = os.path.join(folder, "media")
    os.makedirs(media)
    w.make_clip(build_dir, os.path.join(media, CLIP_NAME))
    editor = e2e.Editor(program_path, env, shots)
    try:
        run_steps(editor, media)
    except BaseException:
        w.print_failure(editor.program, lambda: editor.shot("failure", hold_still=False))
        raise
    finally:
        editor.program.stop()
        shutil.rmtree(folder, ignore_errors=True)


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
    editor.shot("after-drag")

def main():
    return w.session_main(run_all, __file__)


if __name__ == "__main__":
    sys.exit(main())
