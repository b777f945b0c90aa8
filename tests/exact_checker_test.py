"""The exact-export checker judged on files whose faults are known.

  exact_checker_test.py --build-dir DIR

A file is made the way a perfect export would be (every frame drawn as the
project wants it, every clip's sound copied from the source's decoded sound,
encoded with the export's own settings: libx264 CRF 23, AAC 192 kb/s), and
then again with one fault each. The checker must pass the perfect file and
name each fault; a fault within the allowance (0.8 ms of silence at a cut)
must pass.
"""

import argparse
import os
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import exact_checker as checker  # noqa: E402
import exact_sources as sources  # noqa: E402
from exact_project import clip, project  # noqa: E402

F = 1 / 30
NAME = "h264_bpyramid.mp4"
# Files of other containers, codecs, rates and sounds, made perfectly too.
OTHER_FILES = ["sound_pcm.mkv", "sound_mono44.mp4", "sound_51.mkv", "vp9.webm", "mpeg2.ts", "mpeg2.mpg",
               "rate_23976.mp4", "vfr.mp4", "late_picture.mp4", "short_sound.mp4"]


def arrangement(name):
    """Three clips with a one-frame gap before the third on the audio
    track; on the video track the second fades into the third's start from
    under it."""
    video = [clip(name, 0, 1, 1.0, clip_id="c0"), clip(name, 1, 2.3, 0.2, clip_id="c1"),
             clip(name, 2.1, 3, 2.5, fade=0.2, clip_id="c2")]
    audio = [clip(name, 0, 1, 1.0, clip_id="a0"), clip(name, 1, 2, 0.2, clip_id="a1"),
             clip(name, 2 + F, 3, 2.5, clip_id="a2")]
    return video, audio


def perfect(document, media_by_id):
    count = int(round(checker.project_total(document) * checker.FPS))
    frames = []
    for want in checker.wanted_pictures(document, media_by_id, count, "at-or-before"):
        frames.append(picture_of(want, len(frames) / checker.FPS, document, media_by_id))
    samples = int(round(checker.project_total(document) * checker.RATE))
    sound = np.zeros(samples)
    for piece in checker.sound_pieces(document, media_by_id, samples):
        if piece.media is not None:
            sound[piece.start:piece.end] = piece.media.sound[piece.source_at:piece.source_at + piece.end - piece.start]
    return frames, sound


def picture_of(want, t, document, media_by_id):
    if want.kind == "black":
        return np.full((sources.HEIGHT, sources.WIDTH), sources.DARK, dtype=np.uint8)
    if want.kind == "blend":
        plans = checker.clips_of(document, media_by_id, "video")
        p = plans[want.clip]
        share = (t - p.track_start) / p.fade
        before = picture_of(want.before, t, document, media_by_id).astype(float)
        after = picture_of(want.after, t, document, media_by_id).astype(float)
        return ((1 - share) * before + share * after).round().astype(np.uint8)
    return sources.draw_frame(*want.frames[len(want.frames) // 2])


def encode(ffmpeg, frames, sound, path, folder):
    raw, pcm = os.path.join(folder, "frames.gray"), os.path.join(folder, "sound.f32")
    np.stack(frames).tofile(raw)
    sound.astype(np.float32).tofile(pcm)
    subprocess.run([ffmpeg, "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "gray", "-s",
                    f"{sources.WIDTH}x{sources.HEIGHT}", "-r", "30", "-i", raw, "-f", "f32le", "-ar", "48000",
                    "-ch_layout", "mono", "-i", pcm, "-c:v", "libx264", "-preset", "medium", "-crf", "23",
                    "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k", "-ac", "2", path], check=True)


def cut(document, n):
    """The output sample where audio clip n begins."""
    return int(round(document["tracks"][1]["clips"][n]["trackStart"] * checker.RATE))


def sound_goes_on(document, media, sound, n, samples):
    """Audio clip n's sound goes on for `samples` past its end."""
    done = document["tracks"][1]["clips"][n]
    b = int(round(done["trackEnd"] * checker.RATE))
    at = int(round(done["sourceOut"] * checker.RATE))
    sound[b:b + samples] = media.sound[at:at + samples]


def faults():
    """(name, change to the made file's frames and sound, words the verdict
    must hold or None for a pass)."""
    ms = checker.RATE // 1000

    def repeat_frame(document, media, frames, sound):
        frames[40] = frames[39]

    def clip_one_frame_late(document, media, frames, sound):
        frames[30:60] = [frames[29]] + frames[30:59]

    def fade_frame_repeated(document, media, frames, sound):
        frames[65] = frames[64]

    def longer(document, media, frames, sound):
        frames.append(frames[-1])

    def previous_sound(document, media, frames, sound):
        sound_goes_on(document, media, sound, 0, 3 * ms)

    def silence_at_cut(length):
        def change(document, media, frames, sound):
            b = cut(document, 1)
            sound[b:b + int(length * ms)] = 0
        return change

    def sound_early(document, media, frames, sound):
        b, e = cut(document, 0), cut(document, 1)
        source_in = int(round(document["tracks"][1]["clips"][0]["sourceIn"] * checker.RATE))
        sound[b:e] = media.sound[source_in + 20 * ms:source_in + 20 * ms + e - b]

    def sound_in_gap(document, media, frames, sound):
        sound_goes_on(document, media, sound, 1, int(round(checker.RATE / 30)))

    return [
        ("perfect", lambda *_: None, None),
        ("a frame repeated", repeat_frame, "picture: 1 of"),
        ("a clip one frame late", clip_one_frame_late, "picture: 30 of"),
        ("a frame in a fade repeated", fade_frame_repeated, "first frame 65"),
        ("one frame too long", longer, "length: 91 frames"),
        ("3 ms of the previous clip's sound after a cut", previous_sound, "cut at 1.000s: 3 ms"),
        ("2 ms of silence after a cut", silence_at_cut(2), "cut at 1.000s: 2 ms"),
        ("1.5 ms of silence after a cut", silence_at_cut(1.5), "cut at 1.000s: 2 ms"),
        ("0.8 ms of silence after a cut (allowed)", silence_at_cut(0.8), None),
        ("a clip's sound 20 ms early", sound_early, "sound 20.00 ms early"),
        ("the previous clip's sound in a one-frame gap", sound_in_gap, "cut at 2.000s"),
    ]


def judged(ffmpeg, ffprobe, folder, name, change, words):
    """Whether the checker's verdict on the made file is the one wanted."""
    media = {name: sources.media(ffmpeg, name)}
    document = project(media, *arrangement(name))
    frames, sound = perfect(document, media)
    change(document, media[name], frames, sound)
    path = os.path.join(folder, "made.mp4")
    encode(ffmpeg, frames, sound, path, folder)
    verdict = checker.judge_export(ffmpeg, ffprobe, path, document, media)
    text = " | ".join(verdict.lines)
    right = verdict.ok if words is None else (not verdict.ok and words in text)
    wanted = "a pass" if words is None else f"a failure naming {words!r}"
    print(f"{'PASS' if right else 'FAIL'}  {text}" + ("" if right else f"  (wanted {wanted})"))
    return right


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build-dir", required=True)
    args = parser.parse_args()
    ffmpeg, ffprobe = os.path.join(args.build_dir, "ffmpeg"), os.path.join(args.build_dir, "ffprobe")
    failed = 0
    with tempfile.TemporaryDirectory() as folder:
        for name, change, words in faults():
            print(f"{NAME}, {name}:", end=" ")
            failed += not judged(ffmpeg, ffprobe, folder, NAME, change, words)
        for other in OTHER_FILES:
            print(f"{other}, perfect:", end=" ")
            failed += not judged(ffmpeg, ffprobe, folder, other, lambda *_: None, None)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
