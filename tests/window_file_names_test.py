"""The real window with file names as the native dialogs give them.

  window_file_names_test.py --program EXE --build-dir DIR

Starts the editor on its own Xvfb display and session bus and picks files
in the native open and save dialogs (xdotool and AT-SPI) whose paths are not
valid UTF-8: a file named with the bytes FF FE among readable files, a
folder named FF FE. Each such path is named in a message, lossily decoded,
and the other files of the same pick are imported. Then the save dialog
adds ".mp4" to a name without an extension, and asks before that name
replaces an existing file. Screenshots go to DIR/file-names.
"""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_driver as w  # noqa: E402
import e2e_test as e2e  # noqa: E402
from window_driver import Atspi  # noqa: E402

check = w.check
NOT_UTF8 = os.fsdecode(b"\xff\xfe")  # the bytes FF FE as Python keeps them
SHOWN = "\ufffd\ufffd"  # and as the user reads them
REFUSED = "the path is not valid UTF-8; rename the file or the folder that holds it"


def make_fixtures(build_dir, folder):
    ffmpeg = os.path.join(build_dir, "ffmpeg")
    media = os.path.join(folder, "media")
    os.makedirs(media)
    clip = os.path.join(media, "a clip.mp4")
    subprocess.run([ffmpeg, "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x90:rate=30", "-t", "1",
                    "-pix_fmt", "yuv420p", "-c:v", "libx264", clip], check=True)
    subprocess.run([ffmpeg, "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000",
                    "-t", "2", os.path.join(media, "c tone.wav")], check=True)
    odd_folder = os.path.join(folder, NOT_UTF8)
    os.makedirs(odd_folder)
    shutil.copyfile(clip, os.path.join(odd_folder, "clip.mp4"))
    targets = os.path.join(folder, "targets")
    os.makedirs(targets)
    with open(os.path.join(targets, "taken.mp4"), "wb") as f:
        f.write(b"the user's own file\n")
    return media, odd_folder, targets


def shown(path):
    return path.replace(NOT_UTF8, SHOWN)


def file_rows(dialog, recent=False):
    """The rows of the chooser's file list, each as its cells, once it shows
    a folder (or with recent, the recent files)."""
    table = w.find(dialog, w.by("table", "Files"))
    if table is None:
        return []
    nodes = w.children(table)
    headers = [w.name(n) for n in nodes if w.role(n) == "table column header"]
    if ("Location" in headers) != recent or not headers:
        return []
    cells = [n for n in nodes if w.role(n) == "table cell"]
    return [cells[i:i + len(headers)] for i in range(0, len(cells), len(headers))]


def file_rows_of_recent(dialog):
    return file_rows(dialog, recent=True)


def row_named(dialog, fragment):
    """The row whose name holds fragment (the name is a cell in the first)."""
    return next((row for row in file_rows(dialog) if w.find(row[0], w.with_text(fragment)) is not None), None)


def enter_folder_by_its_row(editor, dialog, window, fragment, then_shows):
    """Opens the folder whose row's name holds fragment with a double click
    (its name cannot be typed) and waits until the list shows then_shows."""
    def entered():
        if row_named(dialog, then_shows) is not None:
            return True
        row = row_named(dialog, fragment)
        if row is not None:
            e2e.xdotool("windowfocus", "--sync", window)
            x, y = e2e.centre(row[0])
            e2e.xdotool("mousemove", "--sync", x, y, "click", "--repeat", "2", "--delay", "80", "1")
        return False
    w.wait_for(entered, f"the folder {fragment!r} to open in the chooser", interval=1.0)


def type_location(editor, dialog, window, location, count):
    """Types a folder into the open dialog's location field until its list
    shows count rows."""
    e2e.xdotool("windowfocus", "--sync", window)
    e2e.xdotool("key", "ctrl+l")
    entry = editor.program.wait_node(lambda n: w.role(n) == "text" and w.showing(n), "the location field",
                                     root=dialog)
    e2e.xdotool("type", "--delay", 5, location)
    w.wait_for(lambda: w.text(entry) == location, f"the typed folder {location}")

    def listed():
        if len(file_rows(dialog)) == count:
            return True
        e2e.xdotool("key", "--window", window, "Return")  # ignored while the folder is looked up
        return False
    w.wait_for(listed, f"the folder {location} in the open dialog", interval=1.0)


def the_alert(editor, fragment):
    return editor.program.wait_top_level(lambda t: w.by("alert")(t) and w.find(t, w.with_text(fragment)),
                                         f"the message box naming {fragment!r}")


def close_alert(editor, alert):
    w.press(w.find(alert, w.by("push button", "OK")))
    w.wait_for(lambda: not w.showing(alert), "the message box to close")


def listed_names(editor):
    return [w.text(n) for n in w.find_all(editor.frame, lambda n: w.text(n).endswith((".mp4", ".wav")))]


def check_import(editor, media, odd_folder):
    editor.step("a file picked inside a folder named with the bytes FF FE is named in a message, "
                "lossily decoded, and not imported")
    editor.press("+ Importieren")
    dialog = editor.program.wait_top_level(w.by("file chooser", "Open Files"), "the open dialog")
    window = editor.dialog_window("Open Files")
    type_location(editor, dialog, window, os.path.dirname(odd_folder) + "/", 4)
    enter_folder_by_its_row(editor, dialog, window, SHOWN, "clip.mp4")
    e2e.click(row_named(dialog, "clip.mp4")[0])
    editor.shot("folder-not-utf8")
    editor.program.press_until_gone(dialog, "Open", w.by("file chooser", "Open Files"), "the open dialog to accept")
    refused = f"Konnte Datei nicht lesen: {shown(odd_folder)}/clip.mp4\n{REFUSED}"
    alert = the_alert(editor, refused)
    editor.shot("refused-path")
    close_alert(editor, alert)
    editor.wait_text("Noch keine Clips importiert.")

    editor.step("two readable files imported from their folder")
    editor.import_folder(media, 2)
    editor.wait_text("1.0s · 160x90")
    editor.wait_text("2.0s")
    check(listed_names(editor) == ["a clip.mp4", "c tone.wav"], f"the media list holds {listed_names(editor)}")

    editor.step("one pick from the recent files, across both folders: the path with FF FE is named in a "
                "message, the two others are imported")
    editor.press("+ Importieren")
    dialog = editor.program.wait_top_level(w.by("file chooser", "Open Files"), "the open dialog")
    # The recent files list the three picked above, the newest first.
    rows = w.wait_for(lambda: (lambda r: r if len(r) == 3 else None)(file_rows_of_recent(dialog)),
                      "the three recent files")
    Atspi.Component.grab_focus(w.find(dialog, w.by("table", "Files")))
    e2e.click(rows[0][0])
    def all_selected():
        picked = [r for r in file_rows_of_recent(dialog) if r[0].get_state_set().contains(Atspi.StateType.SELECTED)]
        if len(picked) == 3:
            return True
        e2e.xdotool("mousemove", "--sync", *e2e.centre(file_rows_of_recent(dialog)[-1][0]))
        e2e.xdotool("keydown", "shift", "click", "1", "keyup", "shift")
        return False
    w.wait_for(all_selected, "the three recent files to be selected", interval=0.5)
    editor.shot("recent-files")
    editor.program.press_until_gone(dialog, "Open", w.by("file chooser", "Open Files"), "the open dialog to accept")
    alert = the_alert(editor, refused)
    w.wait_for(lambda: sorted(listed_names(editor)) == ["a clip.mp4", "a clip.mp4", "c tone.wav", "c tone.wav"],
               "the two readable files imported again")
    close_alert(editor, alert)


def save_dialog(editor):
    save = editor.program.wait_top_level(w.by("file chooser", "Save File"), "the save dialog")
    window = editor.dialog_window("Save File")
    e2e.xdotool("windowfocus", "--sync", window)
    entry = editor.program.wait_node(lambda n: w.role(n) == "text" and w.showing(n), "the name field", root=save)
    return save, window, entry


def type_name(entry, text):
    w.set_text(entry, text)
    w.wait_for(lambda: w.text(entry) == text, f"the name {text} in the field")


def press_save(editor, save):
    editor.program.press_until_gone(save, "Save", w.by("file chooser", "Save File"), "the save dialog to accept")


def export_to(editor, build_dir, dialog, path):
    """Starts the export and waits for its success at path: the page names
    the target only there (its hint is not in the accessibility tree)."""
    start = editor.button("Export starten", dialog)
    w.wait_for(lambda: w.enabled(start), "Export starten to be enabled")
    w.press(start)
    editor.node(w.with_text("Export erfolgreich: " + path), f"the export to {path}", dialog, timeout=120)
    streams, text = e2e.probe(build_dir, path)
    check("codec_name=h264" in text, f"{path} holds no H.264 video:\n{text}")


def replace_prompt(editor):
    return editor.program.wait_top_level(
        lambda t: w.find(t, w.with_text("A file named \u201ctaken.mp4\u201d already exists.")) is not None,
        "the prompt to replace taken.mp4")


def check_save(editor, build_dir, odd_folder, targets):
    editor.step("a target chosen inside a folder named with the bytes FF FE is named in the dialog, "
                "and no target is set")
    editor.press("Export")
    dialog = editor.export_dialog()
    editor.press("Zielpfad wählen...", dialog)
    save, window, entry = save_dialog(editor)
    # Save with a folder's path in the name field opens that folder.
    type_name(entry, os.path.dirname(odd_folder) + "/")
    w.wait_for(lambda: row_named(save, SHOWN) is not None or w.press(w.find(save, w.by("push button", "Save"))),
               "the folder with FF FE listed in the save dialog", interval=1.0)
    enter_folder_by_its_row(editor, save, window, SHOWN, "clip.mp4")
    type_name(entry, "out.mp4")
    press_save(editor, save)
    problem = f"Zielpfad nicht verwendbar: {shown(odd_folder)}/out.mp4\n{REFUSED}"
    editor.node(w.with_text(problem), "the refused target named in the dialog", dialog)
    check(not w.enabled(editor.button("Export starten", dialog)), "Export starten enabled without a target")
    editor.shot("target-not-utf8")

    editor.step("a target name without an extension gets .mp4")
    editor.press("Zielpfad wählen...", dialog)
    save, window, entry = save_dialog(editor)
    type_name(entry, os.path.join(targets, "film"))
    press_save(editor, save)
    check(w.find(dialog, w.with_text("Zielpfad nicht verwendbar")) is None, "the old problem is still shown")
    export_to(editor, build_dir, dialog, os.path.join(targets, "film.mp4"))
    check(not os.path.exists(os.path.join(targets, "film")), "a file without the extension was written")

    editor.step("when the name with .mp4 exists, the user is asked; Cancel goes back to the chooser "
                "with that name, and the file stays")
    taken = os.path.join(targets, "taken.mp4")
    editor.press("Zielpfad wählen...", dialog)
    save, window, entry = save_dialog(editor)
    type_name(entry, os.path.join(targets, "taken"))
    press_save(editor, save)
    prompt = replace_prompt(editor)
    editor.shot("replace-prompt")
    w.press(w.find(prompt, w.by("push button", "Cancel")))
    save, window, entry = save_dialog(editor)
    w.wait_for(lambda: w.text(entry) == "taken.mp4", "the chooser again, proposing taken.mp4")
    w.press(w.find(save, w.by("push button", "Cancel")))
    editor.program.wait_gone(w.by("file chooser", "Save File"), "the save dialog to close")
    with open(taken, "rb") as f:
        check(f.read() == b"the user's own file\n", "taken.mp4 changed")

    editor.step("Replace in the prompt makes the name with .mp4 the target")
    editor.press("Zielpfad wählen...", dialog)
    save, window, entry = save_dialog(editor)
    type_name(entry, os.path.join(targets, "taken"))
    press_save(editor, save)
    w.press(w.find(replace_prompt(editor), w.by("push button", "Replace")))
    export_to(editor, build_dir, dialog, taken)
    editor.shot("replaced-target")
    w.press(editor.button("Schließen", dialog))


def run_all(program_path, build_dir):
    def run(editor, folder):
        media, odd_folder, targets = make_fixtures(build_dir, folder)
        editor.step("start: the window shows the editor's page")
        editor.start()
        check_import(editor, media, odd_folder)
        w.press(e2e.media_buttons(editor, "a clip.mp4")["+ Video 1"])
        editor.wait_boxes(1, "the clip on Video 1")
        check_save(editor, build_dir, odd_folder, targets)
    e2e.run_with_editor(program_path, build_dir, "file-names", run, hold_still=False)


def main():
    return w.session_main(run_all, __file__)


if __name__ == "__main__":
    sys.exit(main())
