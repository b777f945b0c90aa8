"""The real window lives on through what would end the editor's page: an
answer that comes after WebKit has dropped the script context its message
came in, and the death of the web process that runs the page. Then the user
is told that the page stopped and its project is lost, and the page comes
back once, empty and working; a page that dies again right after it came back
stays gone, and the window says so instead of loading it in a loop.

  window_survives_test.py --program EXE --build-dir DIR

Starts the editor on its own Xvfb display and session bus, imports a
generated clip through the native open dialog, once with a name that
JavaScriptCore keeps as a 16-bit string (em dash, CJK, emoji) and the dialog
held open past WebKit's idle time, and places it; then ends the
WebKitWebProcess with SIGKILL, as a crash would. What shows is read from the
accessibility tree (AT-SPI). Screenshots go to DIR/survives.

As root, a last run has WebKit's web process replaced, in a mount namespace
of its own, by one that stops starting once told to: the page cannot be
loaded again, and the program says so and ends with status 101 instead of
WebKit's SIGTRAP.
"""

import os
import shutil
import signal
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_driver as w  # noqa: E402
import e2e_test as e2e  # noqa: E402

check = w.check
CLIP_NAME = "clip.mp4"
ODD_NAME = "f it's \"quoted\" Größe — ñ 映像 🎬.mp4"
LOST = "Das Projekt darin ist verloren."
LOADED_AGAIN = "Der Editor wurde neu geladen und ist leer."
STAYS_GONE = "Der Editor lädt sie nicht noch einmal"
CANNOT_LOAD_AGAIN = "Die Seite des Editors ließ sich nicht neu laden"
# A page that ran this long after it came back counts as working again
# (page_recovery.h: settle_time, 10 s, with a margin).
SETTLED = 12.0


class Editor(w.HoldsOpenDialog, e2e.Editor):
    pass


def run_all(program_path, build_dir):
    shots = os.path.join(build_dir, "survives")
    shutil.rmtree(shots, ignore_errors=True)
    os.makedirs(shots)
    folder = tempfile.mkdtemp(prefix="tavelmoor-survives-")
    env = w.isolated_env(folder)
    media = os.path.join(folder, "media")
    os.makedirs(media)
    w.make_clip(build_dir, os.path.join(media, CLIP_NAME))
    odd = os.path.join(folder, "odd")
    os.makedirs(odd)
    shutil.copyfile(os.path.join(media, CLIP_NAME), os.path.join(odd, ODD_NAME))
    editor = Editor(program_path, env, shots)
    try:
        editor.start()
        late_answer(editor, odd)
        run_steps(editor, media)
        if w.can_make_mount_namespace():
            editor.program.stop()
            launcher, stop = stopping_web_process(program_path, folder)
            shown, editor = editor.count, Editor(launcher, env, shots)
            editor.count = shown
            cannot_start_again(editor, stop)
        else:
            print("not run: replacing the web process needs root and a mount namespace")
    except BaseException:
        w.print_failure(editor.program, lambda: editor.shot("failure", hold_still=False))
        raise
    finally:
        editor.program.stop()
        shutil.rmtree(folder, ignore_errors=True)


def kill_web_process(editor):
    """Ends the page's web process with SIGKILL; the set of those it ended."""
    webs = w.wait_for(lambda: w.web_processes(editor.program.pid), "the page's web process")
    for pid in webs:
        os.kill(pid, signal.SIGKILL)
    return webs


def new_web_process(editor, old):
    return w.wait_for(lambda: w.web_processes(editor.program.pid) - old, "a new web process for the page")


def message_box(editor, fragment):
    """The message box whose text holds `fragment`, as it shows."""
    def shown():
        for top in editor.program.top_levels():
            if w.by("alert")(top) and w.showing(top) and w.find(top, w.with_text(fragment)) is not None:
                return top
        return None
    return w.wait_for(shown, f"the message box saying {fragment!r}")


def dismiss(editor, box):
    w.press(w.find(box, w.by("push button", "OK")))
    w.wait_for(lambda: not w.showing(box) or box not in editor.program.top_levels(), "the message box to close")


def page_is_back_and_empty(editor):
    """The editor's page is shown again, with no clip and no media."""
    editor.button("Export")
    editor.wait_text("Noch keine Clips importiert.")
    check(not editor.clip_boxes(), f"clips after the page came back: {editor.clip_boxes()}")
    return time.monotonic()


def import_and_place(editor, media):
    editor.import_folder(media, 1)
    editor.node(lambda n: w.text(n) == CLIP_NAME, f"{CLIP_NAME} in the media list")
    w.press(e2e.media_buttons(editor, CLIP_NAME)["+ Video 1"])
    editor.wait_boxes(1, "the clip box")


def late_answer(editor, odd):
    editor.step("an answer that comes after WebKit dropped its idle script context arrives whole, for a file "
                "with an em dash, CJK and emoji in its name, and the window lives on past the next drop")
    listed = lambda: len(w.find_all(editor.frame, lambda n: w.text(n) == ODD_NAME))  # noqa: E731
    editor.hold = w.SCRIPT_CONTEXT_IDLE + 2.0
    editor.import_folder(odd, 1)
    editor.hold = 0.0
    w.wait_for(lambda: listed() == 1, f"{ODD_NAME} in the media list")
    editor.wait_text("4.0s · 320x180")
    time.sleep(w.SCRIPT_CONTEXT_IDLE + 3.0)
    check(editor.program.process.poll() is None, f"the program ended with {editor.program.process.returncode}")
    editor.import_folder(odd, 1)
    w.wait_for(lambda: listed() == 2, f"{ODD_NAME} twice in the media list")


def run_steps(editor, media):
    editor.step("a clip imported through the open dialog and placed on Video 1")
    import_and_place(editor, media)

    editor.step("the web process killed: a message says that the page crashed and its project is lost")
    killed = kill_web_process(editor)
    box = message_box(editor, LOST)
    text = w.text(w.find(box, w.with_text(LOST)))
    check(text.startswith("Die Seite des Editors ist abgestürzt.") and LOADED_AGAIN in text,
          f"the message reads {text!r}")
    editor.shot("page-crashed-message", hold_still=False)

    editor.step("dismissed, the page is back, empty, in a new web process, and works: a clip imported and placed")
    dismiss(editor, box)
    webs = new_web_process(editor, killed)
    back = page_is_back_and_empty(editor)
    import_and_place(editor, media)
    editor.shot("page-works-again")

    editor.step("a crash long after it came back brings it back once more")
    time.sleep(max(0.0, back + SETTLED - time.monotonic()))
    killed = kill_web_process(editor)
    check(killed == webs, f"the web processes were {sorted(killed)}, the new one was {sorted(webs)}")
    box = message_box(editor, LOADED_AGAIN)
    dismiss(editor, box)
    webs = new_web_process(editor, killed)

    editor.step("a crash right after it came back: the message says it stays gone, and no page is loaded again")
    page_is_back_and_empty(editor)
    check(kill_web_process(editor) == webs, "the web process that was killed is not the new one")
    box = message_box(editor, STAYS_GONE)
    text = w.text(w.find(box, w.with_text(STAYS_GONE)))
    check(text.startswith("Die Seite des Editors ist abgestürzt, gleich nachdem sie neu geladen wurde. " + LOST),
          f"the message reads {text!r}")
    editor.shot("page-stays-gone-message", hold_still=False)
    time.sleep(3.0)
    later = w.web_processes(editor.program.pid) - webs
    check(not later, f"a web process started after all: {sorted(later)}")
    dismiss(editor, box)

    editor.step("the window still closes the program normally")
    w.close_window(editor.window)
    status = editor.program.wait_exit(timeout=20)
    check(status == 0, f"exit status {status}")


def stopping_web_process(program_path, folder):
    """A program file that runs the editor with WebKit's folder of helper
    programs replaced by a copy in which the web process is a script: it runs
    the real one until a file "stop" lies beside it, and then ends at once.
    The copy is bound in place of the original, so the web view's sandbox
    sees it too, and so does the script the file the test puts there."""
    helpers = os.path.dirname(w.web_process_of(program_path))
    copy = os.path.join(folder, "webkit-helpers")
    shutil.copytree(helpers, copy, symlinks=True)
    os.rename(os.path.join(copy, "WebKitWebProcess"), os.path.join(copy, "WebKitWebProcess.real"))
    with open(os.path.join(copy, "WebKitWebProcess"), "w") as script:
        script.write('#!/bin/sh\nhere=$(dirname "$0")\n[ -e "$here/stop" ] && exit 3\n'
                     'exec "$here/WebKitWebProcess.real" "$@"\n')
    os.chmod(os.path.join(copy, "WebKitWebProcess"), 0o755)
    launcher = os.path.join(folder, "editor-with-stopping-web-process")
    with open(launcher, "w") as out:
        out.write("#!/bin/sh\nexec " + " ".join(f"'{arg}'" for arg in w.with_bind_mount(copy, helpers, [program_path]))
                  + "\n")
    os.chmod(launcher, 0o755)
    return launcher, os.path.join(copy, "stop")


def cannot_start_again(editor, stop):
    editor.step("a web process that cannot start again: the program says that the page cannot be loaded again "
                "and ends with status 101, not by WebKit's SIGTRAP")
    editor.start()
    with open(stop, "w"):
        pass
    kill_web_process(editor)

    def either():
        for top in editor.program.top_levels():
            if w.by("alert")(top) and w.showing(top):
                for fragment in (CANNOT_LOAD_AGAIN, STAYS_GONE):
                    if w.find(top, w.with_text(fragment)) is not None:
                        return top, fragment
        return None
    box, fragment = w.wait_for(either, "the message that the page cannot be loaded again")
    editor.shot("cannot-load-again-message", hold_still=False)
    if fragment == STAYS_GONE:
        # WebKit saw the helper start and end, as any ending page: the
        # window stays, with the message.
        dismiss(editor, box)
        check(editor.program.process.poll() is None, "the program ended")
        return
    text = w.text(w.find(box, w.with_text(CANNOT_LOAD_AGAIN)))
    check(text.startswith(CANNOT_LOAD_AGAIN + "; das Projekt darin ist verloren, und der Editor wird beendet.\n\n")
          and len(text.splitlines()[-1]) > 0, f"the message reads {text!r}")
    check(box.get_state_set().contains(w.Atspi.StateType.MODAL), "the message box is not modal")
    check(editor.program.process.poll() is None, "the program ended before the message was answered")
    w.press(w.find(box, w.by("push button", "OK")))
    status = editor.program.wait_exit(timeout=20)
    check(status == 101, f"exit status {status}, expected 101")
    failures = [line for line in editor.program.printed().splitlines()
                if line.startswith("error while loading the editor's page again: ")]
    check(len(failures) == 1, f"the program wrote {editor.program.printed()[-2000:]!r}")


def main():
    return w.session_main(run_all, __file__)


if __name__ == "__main__":
    sys.exit(main())
