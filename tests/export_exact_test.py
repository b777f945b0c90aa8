"""Exports judged frame by frame and sample by sample, through the command road.

  export_exact_test.py --build-dir DIR [BEHAVIOUR ...] [--jobs N] [--list]

Each behaviour is a table of cases; a case is a project made of clips of the
generated files of exact_sources.py, exported by DIR/tavelmoor-invoke
render_project, and then judged by exact_checker.py: every output frame must
name the source frame the project puts there, every clip's sound must sit at
its sample, and no cut may hold more than 1 ms of sound the user trimmed
away or of silence. One line per case: PASS or FAIL, its name
(behaviour/file/arrangement) and its figures. The export, its project and,
for a wrong picture, the first wrong frame beside the one wanted (PNG) stay
in DIR/export-exact/BEHAVIOUR/CASE/.

Exits 0 when every case of the chosen behaviours passes.
"""

import argparse
import json
import os
import re
import shutil
import sys
import time
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import exact_checker as checker  # noqa: E402
import exact_sources as sources  # noqa: E402
from exact_project import both_tracks, clip, project, render  # noqa: E402

F = 1 / 30  # one output frame


@dataclass
class Case:
    name: str
    video: list
    audio: list


def placed(name, pieces, gap=0.0, at=0.0, fades=None):
    """Clips of `name` one after the other on the track from `at`, with
    `gap` seconds between them; pieces are (source_in, length)."""
    clips, start = [], at
    for n, (source_in, length) in enumerate(pieces):
        fade = fades[n] if fades else None
        clips.append(clip(name, round(start, 9), round(start + length, 9), source_in, fade=fade,
                          clip_id=f"c{n}"))
        start += length + gap
    return clips


def same_on_both(name, arrangement, clips):
    video, audio = both_tracks(clips)
    return Case(f"{name}/{arrangement}", video, audio)


# The clips of the differential test: forward, a jump back, neighbours in the
# file, another jump back; every in-point off the key frames.
DIFFERENTIAL_PIECES = [(1.0, 0.8), (0.2, 0.8), (2.5, 0.8), (3.3, 0.8), (1.5, 0.5)]
# Files the export does not yet get exact: a fragmented MP4 whose sound has a
# gap in its timestamps after its first packet (the export keeps the gap, a
# plain decode does not: 45 ms), and a program stream read through its seek
# with neighbours (1 to 3 frames behind after a jump). They run in the
# behaviour still_open, by hand, not in the suite.
STILL_OPEN_FILES = ("h264_coarse.mp4", "mpeg2.mpg")
DIFFERENTIAL_FILES = [s.name for s in sources.SOURCES
                      if s.name not in ("size_change.mkv", "short_sound.mp4", "vp9_picture_only.webm")
                      and s.name not in STILL_OPEN_FILES]
SPLIT_FILES = ("h264_bpyramid.mp4", "sound_aac.mkv")


def differential(files=DIFFERENTIAL_FILES):
    """The same clips as neighbours and with a one-frame gap between them:
    both must match the source, frame by frame and in sound."""
    for name in files:
        yield same_on_both(name, "neighbours", placed(name, DIFFERENTIAL_PIECES))
        yield same_on_both(name, "one-frame-gaps", placed(name, DIFFERENTIAL_PIECES, gap=F))


def split_clips(files=SPLIT_FILES):
    """A clip split in two, a middle part cut out, four reversed clips: the
    sound complete at every cut."""
    for name in files:
        yield same_on_both(name, "split-at-2.3", placed(name, [(0, 2.3), (2.3, 2.3)]))
        yield same_on_both(name, "middle-cut-out", placed(name, [(0, 1.5), (2.5, 1.5)]))
        yield same_on_both(name, "four-reversed", placed(name, [(3, 1), (2, 1), (1, 1), (0, 1)]))


def silent_piece():
    """An audio clip whose piece of the file holds no sound (8 s of picture,
    5 s of sound): silence for its length, the export its full length with
    its picture; a clip past its file's end holds the last picture."""
    name = "short_sound.mp4"
    yield Case(f"{name}/sound-then-none", [clip(name, 0, 4, 0)],
               [clip(name, 0, 2, 0, clip_id="a0"), clip(name, 2, 4, 6, clip_id="a1")])
    yield same_on_both(name, "only-past-the-sound", placed(name, [(6, 2)]))
    yield same_on_both(name, "across-the-sound-end", placed(name, [(4, 2), (1, 1)]))
    # Past the end of both: the last picture held, silence, then the next clip.
    other = "h264_bpyramid.mp4"
    yield same_on_both(other, "past-the-file-end", placed(other, [(4.5, 1.5), (1, 1)]))


def backward_hevc():
    """HEVC clips that jump backward in their file, neighbours on the track."""
    for name in ("hevc8.mp4", "hevc8.mkv", "hevc10.mp4", "hevc10.mkv"):
        yield same_on_both(name, "backward-jumps", placed(name, [(2.0, 1), (0.5, 1), (1.2, 1), (0.1, 0.5)]))


def open_gop_cuts():
    """Open-GOP H.264 (a key frame every 20 frames) cut at, just before and
    just after key frames."""
    name = "h264_opengop.mp4"
    yield same_on_both(name, "in-points-on-key-frames", placed(name, [(0, 1), (40 * F, 1), (20 * F, 1), (80 * F, 1)]))
    yield same_on_both(name, "in-points-after-key-frames",
                       placed(name, [(1 * F, 1), (41 * F, 1), (22 * F, 1), (61 * F, 1)]))
    yield same_on_both(name, "in-points-before-key-frames",
                       placed(name, [(19 * F, 1), (59 * F, 1), (39 * F, 1), (99 * F, 0.5)]))


def cuts_23976():
    """23.976 fps cuts: ten clips whose in-points fall on every phase of the
    source's frames against the 30 fps grid."""
    name = "rate_23976.mp4"
    pieces = [(round((0.37 + 1.9 * i) % 4.2, 4), 0.3) for i in range(10)]
    yield same_on_both(name, "ten-jumping-cuts", placed(name, pieces))
    yield same_on_both(name, "ten-jumping-cuts-with-gaps", placed(name, pieces, gap=F))


def cut_bleed():
    """No more than 1 ms of trimmed-away sound or silence at any cut, for
    AAC, PCM, mono 44.1 kHz and 5.1 sound in MP4 and Matroska."""
    pieces = [(3.1, 0.5), (0.4, 0.5), (2.2, 0.5), (1.37, 0.5), (4.0, 0.5), (0.9, 0.5)]
    for name in ("h264_bpyramid.mp4", "sound_aac.mkv", "sound_pcm.mkv", "sound_mono44.mp4", "sound_51.mkv"):
        yield same_on_both(name, "six-jumping-cuts", placed(name, pieces))


def late_track_start():
    """A clip after a one- or three-frame gap at the start of its track."""
    for name in ("h264_bpyramid.mp4", "sound_aac.mkv"):
        yield same_on_both(name, "one-frame-gap", placed(name, [(0.5, 2), (3.0, 1)], at=F))
        yield same_on_both(name, "three-frame-gap", placed(name, [(0.5, 2), (3.0, 1)], at=0.1))


def transport_seek():
    """MPEG-TS and MPEG-PS clips seeked into their middle."""
    for name in ("mpeg2.ts", "mpeg2.mpg"):
        yield same_on_both(name, "one-clip-from-the-middle", placed(name, [(1.7, 2)]))
        yield same_on_both(name, "three-middle-clips", placed(name, [(1.7, 1.5), (3.1, 1), (0.9, 1)]))


def late_picture():
    """A file whose picture starts 0.5 s after its sound, clipped from 0."""
    name = "late_picture.mp4"
    yield same_on_both(name, "from-0", placed(name, [(0, 2)]))
    yield same_on_both(name, "from-0-then-more", placed(name, [(0, 1.5), (2.5, 1)]))


def late_sound():
    """A clip from the start of a file whose first sound sample lies after
    its first picture (a priming offset as phones write): sound not early."""
    for name in ("h264_late_sound.mp4", "mpeg2.mpg", "vp8.webm"):
        yield same_on_both(name, "from-0", placed(name, [(0, 2)]))


def fade_phase():
    """A fade into a clip that starts on frame n: no repeated frames, the
    export exactly as long as its clips, for every n mod 3. Under the
    picture one uncut sound of another file, which must stay in sync."""
    name, under = "h264_bpyramid.mp4", "sound_aac.mkv"
    for n in (33, 34, 35):
        # The first clip reaches past the fade, as when the next clip is
        # laid over its end.
        video = [clip(name, 0, n * F + 0.5, 0, clip_id="c0"), clip(name, n * F, n * F + 1.5, 2.0, fade=0.5,
                                                                    clip_id="c1")]
        yield Case(f"{name}/overlapping-fade-at-frame-{n}", video, [clip(under, 0, n * F + 1.5, 0.5)])
    video = [clip(name, 0, 34 * F, 0, clip_id="c0"), clip(name, 34 * F, 34 * F + 1.5, 2.0, fade=0.5, clip_id="c1")]
    yield Case(f"{name}/adjacent-fade-at-frame-34", video, [clip(under, 0, 34 * F + 1.5, 0.5)])
    # Four clips, each fading into the next, all on frames with n mod 3 = 1.
    starts = [0, 31, 64, 97]
    video = [clip(name, s * F, (starts[i + 1] if i + 1 < 4 else 130) * F + (0.4 if i + 1 < 4 else 0), 0.3 + i,
                  fade=0.4 if i else None, clip_id=f"c{i}") for i, s in enumerate(starts)]
    yield Case(f"{name}/four-clips-with-fades", video, [clip(under, 0, 130 * F, 0.2)])


def webm_neighbours():
    """30 fps WebM (Matroska's millisecond times): neighbours in the file and
    jumps. A WebM without sound has its picture on whole milliseconds from
    its start; under it one uncut sound of another file."""
    neighbours, jumps = [(0.5, 1), (1.5, 1), (2.5, 1)], [(2.5, 1), (0.5, 1), (1.6, 1)]
    for name in ("vp8.webm", "vp9.webm"):
        yield same_on_both(name, "neighbours-in-the-file", placed(name, neighbours))
        yield same_on_both(name, "jumps", placed(name, jumps))
    name, under = "vp9_picture_only.webm", [clip("sound_aac.mkv", 0, 3, 0.5)]
    yield Case(f"{name}/neighbours-in-the-file", placed(name, neighbours), under)
    yield Case(f"{name}/jumps", placed(name, jumps), under)


def size_change():
    """A file whose frame size changes mid-stream (160x90 for 2 s, then
    320x180): its clip exactly as long, the clip after it on time."""
    name, other = "size_change.mkv", "h264_bpyramid.mp4"
    yield Case(f"{name}/across-the-change-then-another-file",
               *both_tracks([clip(name, 0, 3, 0.5, clip_id="c0"), clip(other, 3, 4, 1, clip_id="c1")]))
    yield Case(f"{name}/two-clips-then-another-file",
               *both_tracks([clip(name, 0, 1, 2.5, clip_id="c0"), clip(name, 1, 2, 1.0, clip_id="c1"),
                             clip(other, 2, 3, 1, clip_id="c2")]))


def still_open():
    """The differential and split cases of the files the export does not yet
    get exact (STILL_OPEN_FILES)."""
    yield from differential(STILL_OPEN_FILES)
    yield from split_clips(STILL_OPEN_FILES)


BEHAVIOURS = {
    "differential": differential,
    "split_clips": split_clips,
    "silent_piece": silent_piece,
    "backward_hevc": backward_hevc,
    "open_gop_cuts": open_gop_cuts,
    "cuts_23976": cuts_23976,
    "cut_bleed": cut_bleed,
    "late_track_start": late_track_start,
    "transport_seek": transport_seek,
    "late_picture": late_picture,
    "late_sound": late_sound,
    "fade_phase": fade_phase,
    "webm_neighbours": webm_neighbours,
    "size_change": size_change,
    "still_open": still_open,
}


def run_case(build_dir, behaviour, case, limit):
    ffmpeg, ffprobe = os.path.join(build_dir, "ffmpeg"), os.path.join(build_dir, "ffprobe")
    names = {c["assetId"] for c in case.video + case.audio}
    media = {n: sources.media(ffmpeg, n) for n in names}
    document = project(media, case.video, case.audio)
    folder = os.path.join(build_dir, "export-exact", behaviour, re.sub(r"[^\w.-]+", "_", case.name))
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    with open(os.path.join(folder, "project.json"), "w") as f:
        json.dump(document, f, indent=1)
    output = os.path.join(folder, "export.mp4")
    answer, error, seconds = render(build_dir, document, output, limit)
    if error is not None:
        return False, [f"render_project failed after {seconds:.1f} s: {error.strip()}"], seconds
    if answer != output:
        return False, [f"render_project answered {answer!r}, not the output path"], seconds
    verdict = checker.judge_export(ffmpeg, ffprobe, output, document, media, keep_dir=folder)
    return verdict.ok, verdict.lines, seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--limit", type=float, default=120, help="seconds one export may take")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("behaviours", nargs="*", metavar="BEHAVIOUR", help=", ".join(BEHAVIOURS))
    args = parser.parse_args()
    unknown = [b for b in args.behaviours if b not in BEHAVIOURS]
    if unknown:
        parser.error(f"no behaviour {', '.join(unknown)}; there are {', '.join(BEHAVIOURS)}")
    chosen = args.behaviours or list(BEHAVIOURS)
    cases = [(b, case) for b in chosen for case in BEHAVIOURS[b]()]
    if args.list:
        for b, case in cases:
            print(f"{b}/{case.name}")
        return 0

    began = time.monotonic()
    sources.media_folder(os.path.join(args.build_dir, "ffmpeg"))
    print(f"media ready in {time.monotonic() - began:.1f} s", flush=True)

    def one(item):
        behaviour, case = item
        try:
            return item, run_case(args.build_dir, behaviour, case, args.limit)
        except Exception as failure:  # a checker fault must not hide the other cases
            return item, (False, [f"checker failed: {type(failure).__name__}: {failure}"], 0.0)

    passed = {b: 0 for b in chosen}
    total = {b: 0 for b in chosen}
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for (behaviour, case), (ok, lines, seconds) in pool.map(one, cases):
            total[behaviour] += 1
            passed[behaviour] += ok
            print(f"{'PASS' if ok else 'FAIL'}  {behaviour}/{case.name}  ({seconds:.1f} s export)", flush=True)
            for line in lines:
                print(f"        {line}", flush=True)
    print()
    for b in chosen:
        print(f"{b}: {passed[b]} of {total[b]} cases pass")
    print(f"all in {time.monotonic() - began:.1f} s")
    return 0 if all(passed[b] == total[b] for b in chosen) else 1


if __name__ == "__main__":
    sys.exit(main())
