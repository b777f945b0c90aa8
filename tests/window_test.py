"""The real program and its window, driven as a person would.

  window_test.py no-display --program EXE
      without a display the start fails with status 101 and a message.
  window_test.py window --program EXE --build-dir DIR --page editor|placeholder
      on its own Xvfb display and session bus: title, size, minimum size and
      icons of the window; the page from the embedded assets; calls through
      the real bridge (open and save dialogs, probe and render commands,
      events, the message box for the page's alert); a screenshot kept in
      DIR; closing the window ends the process even while a command runs.
  window_test.py bridge --program EXE
      the program built with tests/window/bridge-page: the bridge's answers
      to calls the editor's page never makes, and the page's own alert.
  window_test.py web-helpers --program EXE
      with WebKit's web process replaced (in a mount namespace of its own) by
      a file that cannot run, one that cannot be spawned and one that ends at
      once, the start fails with status 101 and the cause, not SIGTRAP.
      Needs root for the namespace; ends with status 77 (skipped) without.

Run by ctest (cmake/app.cmake) with Debian's /usr/bin/python3.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_driver as w  # noqa: E402

SCREEN_WIDTH = 1920  # the virtual screen: 1920 x 1200
step = w.step
check = w.check


def check_no_display(program):
    step("without a display the start fails with status 101")
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    result = subprocess.run([program], env=env, capture_output=True, text=True, timeout=60,
                            stdin=subprocess.DEVNULL)
    check(result.returncode == 101, f"exit status {result.returncode}, expected 101")
    check(result.stderr.strip() == "error while running the application: cannot open the display",
          f"standard error was {result.stderr!r}")
    check(result.stdout == "", f"standard output was {result.stdout!r}")


SETTING_UP_FAILED = "error while setting up the application: "


def check_web_helpers(program):
    helper = w.web_process_of(program)
    folder = tempfile.mkdtemp(prefix="tavelmoor-window-test-")
    try:
        not_executable = os.path.join(folder, "not-executable")
        shutil.copyfile(helper, not_executable)
        os.chmod(not_executable, 0o644)
        # Executable, but its ELF interpreter does not exist: the spawn itself
        # fails, after any check of the file could pass.
        no_loader = os.path.join(folder, "no-loader")
        with open(helper, "rb") as original:
            image = original.read()
        loader = b"/lib64/ld-linux-x86-64.so.2"
        check(loader in image, "the web process names no x86-64 loader")
        with open(no_loader, "wb") as out:
            out.write(image.replace(loader, loader[:-1] + b"X", 1))
        os.chmod(no_loader, 0o755)
        ends_at_once = os.path.join(folder, "ends-at-once")
        with open(ends_at_once, "w") as out:
            out.write("#!/bin/sh\nexit 3\n")
        os.chmod(ends_at_once, 0o755)

        cases = [
            ("a web process that is not executable", not_executable,
             lambda line: line == f"{SETTING_UP_FAILED}cannot run the web view's helper {helper}: Permission denied"),
            ("a web process that cannot be spawned", no_loader,
             lambda line: line.startswith(SETTING_UP_FAILED + "Unable to spawn a new child process: ")),
            ("a web process that ends at once", ends_at_once, lambda line: line.startswith(SETTING_UP_FAILED)),
        ]
        for what, stand_in, expected in cases:
            step(f"with {what} the start fails with status 101 and the cause")
            env = w.isolated_env(os.path.join(folder, "run-" + os.path.basename(stand_in)))
            result = subprocess.run(w.with_bind_mount(stand_in, helper, [program]), env=env, capture_output=True,
                                    text=True, timeout=60, stdin=subprocess.DEVNULL)
            check(result.returncode == 101, f"exit status {result.returncode}, expected 101; "
                                            f"standard error was {result.stderr!r}")
            failures = [line for line in result.stderr.splitlines() if line.startswith(SETTING_UP_FAILED)]
            check(len(failures) == 1 and expected(failures[0]), f"standard error was {result.stderr!r}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def make_fixtures(build_dir, folder):
    clip = os.path.join(folder, "clip.mp4")
    subprocess.run([os.path.join(build_dir, "ffmpeg"), "-v", "error", "-y",
                    "-f", "lavfi", "-i", "testsrc=size=320x240:rate=30",
                    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000",
                    "-t", "1", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-c:a", "aac", clip], check=True)
    broken = os.path.join(folder, "broken.mp4")
    with open(broken, "wb") as f:
        f.write(b"this is not a video\n")
    # ffprobe blocks opening a pipe that nobody writes: a command that runs
    # until it is ended.
    stall = os.path.join(folder, "stall.mp4")
    os.mkfifo(stall)
    return clip, broken, stall


def check_window_frame(program):
    step("one window titled with the product name, 1440 x 900, minimum 1024 x 640, with icons")
    window = w.wait_for(lambda: w.find_window(program.pid), "the main window")
    check(f'"{w.TITLE}"' in w.window_property(window, "_NET_WM_NAME"), "title")
    w.wait_for(lambda: w.window_size(window) == (1440, 900), "the size 1440 x 900", timeout=10)
    check(w.minimum_size(window) == (1024, 640), f"minimum size {w.minimum_size(window)}")
    # GTK hands the window manager the sizes that fit its request limit.
    sizes = w.icon_sizes(window)
    check(sizes and set(sizes) <= {(32, 32), (128, 128), (256, 256)}, f"icon sizes {sizes}")
    return window


def pick_in_open_dialog(program, path):
    dialog = program.wait_top_level(w.by("file chooser", "Open Files"), "the open dialog")
    check(w.find(dialog, w.by("combo box", "Media")) is not None, "the filter Media")
    w.run_action(w.find(dialog, w.by("file chooser", "File Chooser Widget")), "show_location")
    entry = program.wait_node(lambda n: w.role(n) == "text" and w.showing(n), "the location entry", root=dialog)
    w.set_text(entry, path)
    program.press_until_gone(dialog, "Open", w.by("file chooser", "Open Files"), "the open dialog to accept")


def check_editor_page(program, build_dir, fixtures):
    clip, broken, stall = make_fixtures(build_dir, fixtures)
    frame = program.main_frame()

    step("the editor's page loads from the embedded assets")
    program.wait_node(w.by("push button", "Export"), "the Export button", root=frame)
    name_field = program.wait_node(w.by("entry", "Projektname"), "the project name", root=frame)
    check(w.text(name_field) == "Neues Projekt", f"project name {w.text(name_field)!r}")

    step("cancelling the open dialog answers the page and adds nothing")
    w.press(program.wait_node(w.by("push button", "+ Importieren"), "+ Importieren", root=frame))
    dialog = program.wait_top_level(w.by("file chooser", "Open Files"), "the open dialog")
    w.press(w.find(dialog, w.by("push button", "Cancel")))
    program.wait_gone(w.by("file chooser", "Open Files"), "the open dialog to close")
    check(w.find(frame, w.with_text("Noch keine Clips importiert.")) is not None, "the empty media list")

    step("a picked file is probed through the bridge and listed")
    w.press(w.find(frame, w.by("push button", "+ Importieren")))
    pick_in_open_dialog(program, clip)
    program.wait_node(w.with_text("clip.mp4"), "the imported clip in the media list", root=frame)
    program.wait_node(w.with_text("1.0s · 320x240"), "the clip's duration and size", root=frame)

    step("a file that cannot be probed shows the page's message as a non-modal message box")
    w.press(w.find(frame, w.by("push button", "+ Importieren")))
    pick_in_open_dialog(program, broken)
    alert = program.wait_top_level(w.by("alert"), "the message box")
    check(w.find(alert, w.with_text("Konnte Datei nicht lesen: " + broken)) is not None,
          "the message box names the file")
    check(not alert.get_state_set().contains(w.Atspi.StateType.MODAL), "the message box is not modal")
    w.press(w.find(alert, w.by("push button", "OK")))
    program.wait_gone(w.by("alert"), "the message box to close")

    w.press(program.wait_node(w.by("push button", "+ Video 1"), "+ Video 1", root=frame))

    step("the preview's video element shows the clip from its file:// URL")
    video = program.wait_node(w.by("video"), "the preview's video element", root=frame)
    box = w.extents(video)
    # The test picture has bars of strong colours; an empty preview is black
    # with grey text.
    def strong_colours():
        colours = w.colours_in(w.screen_pixels(), box, SCREEN_WIDTH)
        return len([c for c in colours if max(c) - min(c) > 100]) >= 4
    w.wait_for(strong_colours, "the clip's picture in the preview", timeout=30, interval=0.2)

    step("the save dialog proposes the file name, and an export reports its progress events")
    w.press(w.find(frame, w.by("push button", "Export")))
    start = program.wait_node(w.by("push button", "Export starten"), "Export starten", root=frame)
    check(not w.enabled(start), "Export starten is enabled without a target")
    w.press(w.find(frame, w.by("push button", "Zielpfad wählen...")))
    save = program.wait_top_level(w.by("file chooser", "Save File"), "the save dialog")
    check(w.find(save, w.by("combo box", "MP4")) is not None, "the filter MP4")
    entry = program.wait_node(lambda n: w.role(n) == "text" and w.showing(n), "the name entry", root=save)
    check(w.text(entry) == "export.mp4", f"proposed name {w.text(entry)!r}")
    target = os.path.join(fixtures, "out.mp4")
    w.set_text(entry, target)
    program.press_until_gone(save, "Save", w.by("file chooser", "Save File"), "the save dialog to accept")
    # The chosen path is the page's target now: the start button is enabled.
    w.wait_for(lambda: w.enabled(start), "Export starten to be enabled")
    w.press(start)
    program.wait_node(w.with_text("Export erfolgreich: " + target), "the export's success", root=frame,
                      timeout=120)
    check(os.path.getsize(target) > 0, "the exported file is empty")
    return stall


def check_placeholder_page(program):
    frame = program.main_frame()
    step("the placeholder page loads and shows the bridge's answer")
    program.wait_node(w.with_text("Bridge: rejected invalid args `path` for command `probe_media_file`: "
                                  "command probe_media_file missing required key path"),
                      "the bridge's answer on the placeholder page", root=frame)
    return None


def check_minimum_size(window):
    step("the window cannot be made smaller than 1024 x 640")
    w.resize(window, 600, 400)
    w.wait_for(lambda: w.window_size(window) == (1024, 640), "the window to keep its minimum size", timeout=10)


def check_close_while_running(program, window, stall):
    if stall is not None:
        step("closing the window while a command runs ends the process at once, and its ffprobe with it")
        frame = program.main_frame()
        w.press(w.find(frame, w.by("push button", "Schließen")))
        w.wait_for(lambda: w.find(frame, w.by("dialog", "Exportieren")) is None, "the export dialog to close")
        w.press(program.wait_node(w.by("push button", "+ Importieren"), "+ Importieren", root=frame))
        pick_in_open_dialog(program, stall)
        probes = w.wait_for(lambda: program.child_processes("ffprobe"), "the probe of the pipe to run")
    else:
        step("closing the window ends the process")
        probes = []
    try:
        w.close_window(window)
        status = program.wait_exit(timeout=20)
        check(status == 0, f"exit status {status}")
        for pid in probes:
            w.wait_for(lambda: not process_runs(pid), f"the probe {pid} to end with the program", timeout=3)
    finally:
        for pid in probes:  # a probe left over must not outlive the test
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass


def process_runs(pid):
    """False once the process is gone or only a zombie left for its reaper."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read()
    except OSError:
        return False
    return fields[fields.rindex(")") + 2] not in "ZX"


def check_bridge_page(program_path):
    folder = tempfile.mkdtemp(prefix="tavelmoor-window-test-")
    program = w.Program([program_path], env=w.isolated_env(folder))
    try:
        frame = program.main_frame()
        step("the bridge answers what the editor's page never sends: unknown names, bad arguments, "
             "bad messages, many calls at once; the view refuses reloads and other loads of the page")
        result = program.wait_node(lambda n: w.text(n).startswith("bridge checks") and "running" not in w.text(n),
                                   "the bridge checks to finish", root=frame)
        check(w.text(result) == "bridge checks: all 13 passed", w.text(result))

        step("the page's alert and the message operation show non-modal message boxes and return at once")
        alert = program.wait_top_level(lambda t: w.by("alert")(t) and w.find(t, w.with_text("bridge page alert")),
                                       "the alert's message box")
        program.wait_top_level(lambda t: w.by("alert")(t) and w.find(t, w.with_text("bridge page message")),
                               "the message operation's box")
        # The page went on while the box is still open.
        program.wait_node(w.with_text("alert: returned"), "the alert call to return", root=frame)
        check(w.showing(alert), "the alert's box closed by itself")
        check(not alert.get_state_set().contains(w.Atspi.StateType.MODAL), "the alert's box is modal")

        step("a second start opens a second, independent window; closing one leaves the other")
        second = w.Program([program_path], env=w.isolated_env(os.path.join(folder, "second")))
        try:
            second_window = w.wait_for(lambda: w.find_window(second.pid), "the second window")
            second.wait_node(w.with_text("bridge checks: all"), "the second page's checks", root=second.main_frame())
            w.close_window(w.wait_for(lambda: w.find_window(program.pid), "the main window"))
            status = program.wait_exit(timeout=20)
            check(status == 0, f"exit status {status}")
            check(second.process.poll() is None, "the second program ended with the first")
            w.close_window(second_window)
            status = second.wait_exit(timeout=20)
            check(status == 0, f"exit status of the second {status}")
        finally:
            second.stop()
    except BaseException:
        print("program output:\n" + program.printed(), file=sys.stderr)
        raise
    finally:
        program.stop()
        shutil.rmtree(folder, ignore_errors=True)


def check_window(program_path, build_dir, page):
    fixtures = tempfile.mkdtemp(prefix="tavelmoor-window-test-")
    env = w.isolated_env(fixtures)
    # Arguments that GTK would act on if it saw them: they must change nothing.
    program = w.Program([program_path, "--display=:4242", "--help", "--gtk-debug=all", "ignored"], env=env)
    try:
        window = check_window_frame(program)
        if page == "editor":
            stall = check_editor_page(program, build_dir, fixtures)
        else:
            stall = check_placeholder_page(program)
        step("the page is drawn in the window, and a screenshot is kept")
        shot = os.path.join(build_dir, "window-screenshot.png")
        # Both pages have a dark background; GTK's own is light.
        w.settled_screenshot(shot, lambda pixels: max(w.pixel(pixels, 10, 10, SCREEN_WIDTH)) < 0x40)
        print(f"screenshot: {shot}")
        check_minimum_size(window)
        check_close_while_running(program, window, stall)
    except BaseException:
        print("program output:\n" + program.printed(), file=sys.stderr)
        app = w.application(program.pid)
        if app is not None:
            print("accessibility tree:\n" + w.dump(app), file=sys.stderr)
        try:
            w.screenshot(os.path.join(build_dir, "window-failure.png"))
        except Exception:  # noqa: BLE001 - the failure itself matters more
            pass
        raise
    finally:
        program.stop()
        shutil.rmtree(fixtures, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["no-display", "window", "bridge", "web-helpers"])
    parser.add_argument("--program", required=True)
    parser.add_argument("--build-dir")
    parser.add_argument("--page", choices=["editor", "placeholder"], default="editor")
    parser.add_argument("--in-session", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.mode == "web-helpers" and not w.can_make_mount_namespace():
        print("skipped: replacing the web process needs root and a mount namespace")
        return 77
    if args.mode != "no-display" and not args.in_session:
        return w.run_in_virtual_session([sys.executable, os.path.abspath(__file__)] + sys.argv[1:] + ["--in-session"])
    if args.mode == "no-display":
        return w.run_steps(check_no_display, args.program)
    if args.mode == "bridge":
        return w.run_steps(check_bridge_page, args.program)
    if args.mode == "web-helpers":
        return w.run_steps(check_web_helpers, args.program)
    return w.run_steps(check_window, args.program, args.build_dir, args.page)


if __name__ == "__main__":
    sys.exit(main())
