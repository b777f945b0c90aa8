"""Export time and FFmpeg's peak memory for many one-second clips.

  export_arrangements_bench.py [--build-dir DIR]

Four arrangements of one-second clips, each on a video and an audio track:
  ab        two files alternating (an A/B edit)
  fades     one file, a 0.5 s fade into every clip
  ts        one MPEG-TS file, its clips in reverse order
  ab-4k     two files alternating, at the large size
each beside one clip of the same file and length, and beside plain ffmpeg
encoding that length from the file with the export's settings (libx264
-preset medium -crf 23, AAC 192 kb/s). Every export runs the real
render_project command (DIR/tavelmoor-invoke). Its peak memory is the largest
sum, sampled every 50 ms from /proc, of the resident sizes of all ffmpeg
processes below it at one moment (an export may run several at once). Prints
a Markdown table; exits 1 if an export failed.

Settings (environment):
  BENCH_SIZE        picture size of ab, fades and ts     (1920x1080)
  BENCH_SIZE_4K     picture size of ab-4k                (3840x2160)
  BENCH_CLIPS       clip counts at BENCH_SIZE            ("24 80 200")
  BENCH_CLIPS_4K    clip counts at BENCH_SIZE_4K         ("24 60")
  BENCH_CASES       arrangements to run                  ("ab fades ts ab-4k")
  REPEAT            runs per export; the median time and the largest memory (1)
  BENCH_MEDIA       folder for the generated sources, kept between runs
                    (/tmp/tavelmoor-bench-media)
A quick run: BENCH_SIZE=320x180 BENCH_SIZE_4K=640x360 BENCH_CLIPS=8 BENCH_CLIPS_4K=8
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import uuid

PAGE = os.sysconf("SC_PAGE_SIZE")
NEUTRAL = {"brightness": 0, "contrast": 0, "saturation": 0, "exposure": 0, "whiteBalanceKelvinShift": 0,
           "lutFileName": None}


# --- sources -----------------------------------------------------------------

def source(ffmpeg, folder, kind, size, seconds):
    """A generated file at least `seconds` long: kind "a" or "b" (two
    different pictures and tones) in MP4, or "ts" in MPEG-TS; H.264 with a
    key frame every 2 s and AAC, as cameras and phones write."""
    extension = "ts" if kind == "ts" else "mp4"
    path = os.path.join(folder, f"{kind}_{size}_{seconds}.{extension}")
    if os.path.exists(path):
        return path
    picture = "testsrc2=size={}:rate=30".format(size) + (",hue=h=120" if kind == "b" else "")
    tone = "sine=frequency={}:sample_rate=48000".format(660 if kind == "b" else 440)
    making = path + ".making"
    subprocess.run([ffmpeg, "-v", "error", "-y", "-f", "lavfi", "-i", picture, "-f", "lavfi", "-i", tone,
                    "-t", str(seconds), "-c:v", "libx264", "-preset", "veryfast", "-g", "60", "-pix_fmt", "yuv420p",
                    "-c:a", "aac", "-ac", "2", "-f", "mpegts" if kind == "ts" else "mp4", making], check=True)
    os.rename(making, path)
    return path


# --- projects ----------------------------------------------------------------

def clip(asset, start, source_in, length=1.0, fade=None):
    return {"id": str(uuid.uuid4()), "assetId": asset, "trackStart": start, "trackEnd": start + length,
            "sourceIn": source_in, "sourceOut": source_in + length, "volume": 1, "colorCorrection": dict(NEUTRAL),
            "transitionIn": {"type": "crossfade", "durationSeconds": fade} if fade else None, "textOverlays": []}


def document(size, assets, video, audio):
    width, height = (int(v) for v in size.split("x"))
    return {
        "schemaVersion": "1.0.0", "id": "bench", "name": "bench", "fps": 30,
        "resolution": {"width": width, "height": height},
        "createdAt": "2026-01-01T00:00:00.000Z", "updatedAt": "2026-01-01T00:00:00.000Z",
        "mediaAssets": [{"id": a, "fileName": os.path.basename(p), "originalPath": p, "durationSeconds": 0,
                         "width": width, "height": height, "hasVideo": True, "hasAudio": True}
                        for a, p in assets.items()],
        "tracks": [{"id": "v", "type": "video", "index": 0, "name": "Video", "muted": False, "locked": False,
                    "clips": video},
                   {"id": "s", "type": "audio", "index": 0, "name": "Audio", "muted": False, "locked": False,
                    "clips": audio}],
        "exportSettings": {"codec": "h264", "qualityPreset": "medium", "fileName": "out.mp4"},
    }


def arrangement(case, count, paths):
    """The clips of one arrangement: (assets, video clips, audio clips)."""
    if case in ("ab", "ab-4k"):
        assets = {"a": paths["a"], "b": paths["b"]}
        video = [clip("ab"[i % 2], i, i) for i in range(count)]
    elif case == "fades":
        assets = {"a": paths["a"]}
        video = [clip("a", i, i, fade=0.5 if i else None) for i in range(count)]
    elif case == "ts":
        assets = {"ts": paths["ts"]}
        video = [clip("ts", i, count - 1 - i) for i in range(count)]
    else:
        raise ValueError(case)
    audio = [dict(c, id=c["id"] + "-a", transitionIn=None) for c in video]
    return assets, video, audio


def one_clip(case, count, paths):
    """One clip of the same length from the arrangement's first file."""
    name = "ts" if case == "ts" else "a"
    single = clip(name, 0, 0, length=float(count))
    return {name: paths[name]}, [single], [dict(single, id="one-a")]


# --- measuring ---------------------------------------------------------------

def ffmpeg_memory_below(root):
    """Total resident bytes of the ffmpeg processes at or below `root`, and
    their number."""
    parents, names = {}, {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        close = stat.rfind(")")
        names[int(entry)] = stat[stat.find("(") + 1:close]
        parents[int(entry)] = int(stat[close + 2:].split()[1])
    total, count = 0, 0
    for pid, name in names.items():
        if name != "ffmpeg":
            continue
        at = pid
        while at not in (0, 1, root) and at in parents:
            at = parents[at]
        if at != root:
            continue
        try:
            with open(f"/proc/{pid}/statm") as f:
                total += int(f.read().split()[1]) * PAGE
            count += 1
        except OSError:
            pass
    return total, count


def measured(args, stdin_text=None):
    """Runs a command; (seconds, peak bytes of its ffmpeg processes, most
    ffmpeg processes at once, its standard output, exit status)."""
    began = time.monotonic()
    child = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    peak = [0, 0]
    done = threading.Event()

    def sample():
        while not done.is_set():
            total, count = ffmpeg_memory_below(child.pid)
            peak[0], peak[1] = max(peak[0], total), max(peak[1], count)
            done.wait(0.05)

    sampler = threading.Thread(target=sample)
    sampler.start()
    out, err = child.communicate(stdin_text.encode() if stdin_text else None)
    seconds = time.monotonic() - began
    done.set()
    sampler.join()
    return seconds, peak[0], peak[1], out.decode(errors="replace") + err.decode(errors="replace")[-2000:], \
        child.returncode


def repeated(run):
    """REPEAT runs of `run`: median seconds, largest peak, most processes,
    and the first failure's text or None."""
    times, peaks, counts = [], [], []
    for _ in range(int(os.environ.get("REPEAT", "1"))):
        seconds, peak, count, text, status = run()
        if status != 0:
            return None, None, None, text.strip().splitlines()[-1][-300:] if text.strip() else f"exit {status}"
        times.append(seconds)
        peaks.append(peak)
        counts.append(count)
    return statistics.median(times), max(peaks), max(counts), None


def export(build_dir, project, output):
    args = json.dumps({"projectJson": json.dumps(project, separators=(",", ":")), "outputPath": output,
                       "jobId": str(uuid.uuid4())})
    return repeated(lambda: measured([os.path.join(build_dir, "tavelmoor-invoke"), "render_project", "-"], args))


def plain(ffmpeg, path, seconds, output):
    return repeated(lambda: measured([ffmpeg, "-v", "error", "-y", "-i", path, "-t", str(seconds), "-c:v", "libx264",
                                      "-preset", "medium", "-crf", "23", "-c:a", "aac", "-b:a", "192k", output]))


# --- the table ---------------------------------------------------------------

def mb(value):
    return f"{value / 1e6:.0f}"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir", default="build")
    build_dir = parser.parse_args().build_dir
    ffmpeg = os.path.join(build_dir, "ffmpeg")
    size = os.environ.get("BENCH_SIZE", "1920x1080")
    size_4k = os.environ.get("BENCH_SIZE_4K", "3840x2160")
    counts = [int(c) for c in os.environ.get("BENCH_CLIPS", "24 80 200").split()]
    counts_4k = [int(c) for c in os.environ.get("BENCH_CLIPS_4K", "24 60").split()]
    cases = os.environ.get("BENCH_CASES", "ab fades ts ab-4k").split()
    media = os.environ.get("BENCH_MEDIA", os.path.join(tempfile.gettempdir(), "tavelmoor-bench-media"))
    os.makedirs(media, exist_ok=True)
    work = tempfile.mkdtemp(prefix="tavelmoor-export-bench.")

    print("| arrangement | size | clips | export s | FFmpeg peak MB | at once | one clip s | one clip MB "
          "| plain ffmpeg s | plain MB | time × one | memory × one | one × plain |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    failed = False
    for case in cases:
        at = size_4k if case == "ab-4k" else size
        for count in counts_4k if case == "ab-4k" else counts:
            kinds = ["ts"] if case == "ts" else ["a", "b"] if case.startswith("ab") else ["a"]
            paths = {k: source(ffmpeg, media, k, at, count + 1) for k in kinds}
            output = os.path.join(work, "out.mp4")
            s, peak, together, error = export(build_dir, document(at, *arrangement(case, count, paths)), output)
            one_s, one_peak, _, one_error = export(build_dir, document(at, *one_clip(case, count, paths)), output)
            first = paths["ts" if case == "ts" else "a"]
            plain_s, plain_peak, _, plain_error = plain(ffmpeg, first, count, os.path.join(work, "plain.mp4"))
            problems = [e for e in (error, one_error, plain_error) if e]
            if problems:
                failed = True
                print(f"| {case} | {at} | {count} | failed: {problems[0]} |")
                continue
            print(f"| {case} | {at} | {count} | {s:.1f} | {mb(peak)} | {together} | {one_s:.1f} | {mb(one_peak)} "
                  f"| {plain_s:.1f} | {mb(plain_peak)} | {s / one_s:.2f} | {peak / one_peak:.2f} "
                  f"| {one_s / plain_s:.2f} |", flush=True)
    shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
