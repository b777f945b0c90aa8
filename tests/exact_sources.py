"""Small media files that name their own frame and sample.

Every picture carries a code: a row of 16 blocks (a white marker, a 4-bit
file id and an 11-bit frame index, most significant bit first), below it the
same row inverted, and below that the index in digits for people. The sound
is a tone of wandering pitch seeded by the file's name (see noise), the same
on every channel, so that any 10 ms of it can be found again in the file,
even after AAC.

What each file really holds is read back by decoding it with the build's
FFmpeg, exactly as an export is read: for the picture the time of every frame
and the index it shows, for the sound the decoded samples on the file's own
time line (mono, 48 kHz, sample 0 at the file's time 0). The checker compares
exports with these, not with what the generator meant to write.

The files are made once and shared by the test processes: the first one takes
a lock and builds the folder; the others wait for it.
"""

import fcntl
import json
import os
import re
import shutil
import subprocess
import tempfile
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass, field

import numpy as np

VERSION = 15
WIDTH, HEIGHT = 160, 90
BLOCKS = 16
INDEX_BITS = 11
ID_BITS = 4
AUDIO_RATE = 48000  # the rate at which sound is compared

# 3x5 digits, one string of 15 pixels per digit, row by row.
DIGITS = {
    "0": "111101101101111", "1": "010110010010111", "2": "111001111100111", "3": "111001111001111",
    "4": "101101111001001", "5": "111100111001111", "6": "111100111101111", "7": "111001010010010",
    "8": "111101111101111", "9": "111101111001111",
}
DARK, LIGHT = 16, 235


def code_bits(file_id, index):
    """The 16 bits of the top row: marker, id, index."""
    value = (1 << (ID_BITS + INDEX_BITS)) | (file_id << INDEX_BITS) | index
    return [(value >> (BLOCKS - 1 - b)) & 1 for b in range(BLOCKS)]


def draw_frame(file_id, index, width=WIDTH, height=HEIGHT):
    frame = np.full((height, width), DARK, dtype=np.uint8)
    row = height // 3
    for b, bit in enumerate(code_bits(file_id, index)):
        x0, x1 = b * width // BLOCKS, (b + 1) * width // BLOCKS
        frame[0:row, x0:x1] = LIGHT if bit else DARK
        frame[row:2 * row, x0:x1] = DARK if bit else LIGHT
    scale = max(1, (height - 2 * row) // 7)
    x = width // 20
    for digit in str(index):
        pixels = DIGITS[digit]
        for r in range(5):
            for c in range(3):
                if pixels[r * 3 + c] == "1":
                    y0, x0 = 2 * row + scale + r * scale, x + c * scale
                    frame[y0:y0 + scale, x0:x0 + scale] = LIGHT
        x += 4 * scale
    return frame


def noise(name, seconds, rate):
    """Deterministic sound seeded by `name`: a tone whose pitch wanders at
    random between 1.1 and 5.9 kHz, turning every 5 ms or so. Its level is
    the same in every millisecond, so that a millisecond of silence or of
    other sound always shows; its wandering makes every stretch of 20 ms
    unlike any other, so that it can be found again. (Faster wandering
    makes FFmpeg's AAC encoder drop a few milliseconds now and then.)"""
    total = int(round(seconds * rate))
    rng = np.random.default_rng(hash_text(name))
    white = rng.standard_normal(total)
    spectrum = np.fft.rfft(white)
    spectrum[np.fft.rfftfreq(total, 1 / rate) > 100] = 0
    wander = np.fft.irfft(spectrum, total)
    wander = np.tanh(2 * wander / np.std(wander))
    pitch = 3500 + 2400 * wander
    return (0.25 * np.sin(2 * np.pi * np.cumsum(pitch) / rate)).astype(np.float32)


def hash_text(text):
    value = 1469598103934665603
    for byte in text.encode():
        value = ((value ^ byte) * 1099511628211) % (1 << 63)
    return value


@dataclass
class Source:
    """How one file is made. Rates are fractions "num/den"."""
    name: str
    file_id: int
    rate: str = "30"
    seconds: float = 5.0
    video: list = field(default_factory=lambda: ["-c:v", "libx264", "-preset", "veryfast", "-crf", "16",
                                                 "-pix_fmt", "yuv420p"])
    audio: list = field(default_factory=lambda: ["-c:a", "aac", "-b:a", "256k"])  # None: no sound
    audio_rate: int = 48000
    channels: int = 2
    audio_seconds: float = None   # defaults to `seconds`
    video_offset: float = 0.0     # the picture starts this late
    audio_offset: float = 0.0     # the sound starts this late
    select: str = None            # a select expression: drops frames, keeping times (variable rate)
    extra: list = field(default_factory=list)  # output options
    parts: list = None            # [(width, height, seconds)]: pieces of other frame sizes, joined


def h264(*extra):
    return ["-c:v", "libx264", "-preset", "veryfast", "-crf", "16", "-pix_fmt", "yuv420p", *extra]


def x265(pix_fmt):
    return ["-c:v", "libx265", "-preset", "fast", "-crf", "16", "-pix_fmt", pix_fmt,
            "-x265-params", "log-level=error:keyint=30:bframes=4:b-pyramid=1", "-tag:v", "hvc1"]


# Ids: two files used side by side in one test never share an id.
SOURCES = [
    Source("h264_bpyramid.mp4", 1, video=h264("-x264-params", "bframes=3:b-pyramid=normal:keyint=30:min-keyint=30")),
    # Picture and sound in one-second runs (a fragmented MP4, as cameras and
    # screen recorders write), so that the sound of a time lies well behind
    # its picture in the file.
    Source("h264_coarse.mp4", 3, extra=["-movflags", "frag_keyframe+empty_moov+default_base_moof",
                                        "-frag_duration", "1000000"],
           video=h264("-x264-params", "keyint=30:min-keyint=30")),
    Source("h264_opengop.mp4", 2, video=h264("-x264-params", "open-gop=1:keyint=20:min-keyint=20:bframes=3:scenecut=0")),
    Source("h264_late_sound.mp4", 3, audio_offset=0.064),
    Source("hevc8.mp4", 4, video=x265("yuv420p")),
    Source("hevc8.mkv", 5, video=x265("yuv420p")),
    Source("hevc10.mp4", 6, video=x265("yuv420p10le")),
    Source("hevc10.mkv", 7, video=x265("yuv420p10le")),
    Source("vp8.webm", 8, video=["-c:v", "libvpx", "-b:v", "0", "-crf", "6", "-qmin", "2", "-g", "30",
                                 "-auto-alt-ref", "1", "-lag-in-frames", "16"],
           audio=["-c:a", "libopus", "-b:a", "192k"]),
    Source("vp9.webm", 9, video=["-c:v", "libvpx-vp9", "-b:v", "0", "-crf", "20", "-g", "30", "-deadline", "good",
                                 "-cpu-used", "5", "-row-mt", "1"],
           audio=["-c:a", "libopus", "-b:a", "192k"]),
    # Without sound, so that its picture's times lie on whole milliseconds
    # from the file's start: 0, 33, 67, 100 ...
    Source("vp9_picture_only.webm", 12, audio=None,
           video=["-c:v", "libvpx-vp9", "-b:v", "0", "-crf", "20", "-g", "30", "-deadline", "good", "-cpu-used", "5",
                  "-row-mt", "1"]),
    Source("mpeg2.mpg", 10, rate="25", video=["-c:v", "mpeg2video", "-q:v", "2", "-g", "25", "-bf", "2"],
           audio=["-c:a", "mp2", "-b:a", "384k"]),
    Source("mpeg2.ts", 11, video=["-c:v", "mpeg2video", "-q:v", "2", "-g", "30", "-bf", "2"],
           audio=["-c:a", "mp2", "-b:a", "384k"]),
    Source("mjpeg.avi", 12, rate="30000/1001", video=["-c:v", "mjpeg", "-q:v", "2", "-pix_fmt", "yuvj420p"],
           audio=["-c:a", "pcm_s16le"]),
    Source("prores.mov", 13, rate="25", video=["-c:v", "prores_ks", "-profile:v", "2", "-pix_fmt", "yuv422p10le"],
           audio=["-c:a", "pcm_s24le"]),
    Source("rate_23976.mp4", 14, rate="24000/1001"),
    Source("rate_25.mp4", 15, rate="25"),
    Source("rate_2997.mp4", 1, rate="30000/1001"),
    Source("rate_5994.mp4", 2, rate="60000/1001"),
    Source("rate_120.mp4", 3, rate="120"),
    # 120 frames a second, of which an irregular choice is kept with their
    # times: gaps of 1 to 5 grid steps (8 to 42 ms).
    Source("vfr.mp4", 4, rate="120", select="not(eq(mod(n,7),1))*not(eq(mod(n,5),2))*not(eq(mod(n,11),4))"
           "*not(eq(mod(n,13),6))*not(eq(mod(n,4),3))", extra=["-fps_mode", "vfr", "-video_track_timescale", "120"]),
    Source("late_picture.mp4", 5, video_offset=0.5),
    Source("short_sound.mp4", 6, seconds=8.0, audio_seconds=5.0),
    Source("size_change.mkv", 7, parts=[(160, 90, 2.0), (320, 180, 2.0)], seconds=4.0),
    # The sounds of the cut tests.
    Source("sound_pcm.mkv", 8, audio=["-c:a", "pcm_s16le"]),
    Source("sound_mono44.mp4", 9, audio_rate=44100, channels=1),
    Source("sound_51.mkv", 10, channels=6, audio=["-c:a", "aac", "-b:a", "384k"]),
    Source("sound_aac.mkv", 11),
]

BY_NAME = {s.name: s for s in SOURCES}


def run(args, **kw):
    done = subprocess.run(args, capture_output=True, **kw)
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(map(str, args))}\n{done.stderr.decode(errors='replace')[-3000:]}")
    return done


def write_frames(path, file_id, first, count, width, height):
    with open(path, "wb") as out:
        for i in range(first, first + count):
            out.write(draw_frame(file_id, i, width, height).tobytes())


def make_source(ffmpeg, source, folder, scratch):
    """Encodes one file into `folder`."""
    num, den = (int(v) for v in (source.rate.split("/") + ["1"])[:2])
    audio_seconds = source.seconds if source.audio_seconds is None else source.audio_seconds
    pcm = os.path.join(scratch, source.name + ".f32")
    # Quieter on more channels, so that a downmix of the same noise on
    # every channel stays clear of clipping.
    sound = noise(source.name, audio_seconds, source.audio_rate) * min(1.0, 2 / source.channels)
    np.repeat(sound[:, None], source.channels, axis=1).tofile(pcm)
    layout = {1: "mono", 2: "stereo", 6: "5.1"}[source.channels]
    audio_in = ["-f", "f32le", "-ar", str(source.audio_rate), "-ch_layout", layout]
    # Moved by filters: -itsoffset does not move a raw input.
    audio_filters = ["-af", f"asetpts=PTS+{source.audio_offset}/TB"] if source.audio_offset else []
    out = os.path.join(folder, source.name)

    if source.parts:
        # Each part encoded alone, with its headers in the stream, then
        # joined without re-encoding; the sound is laid over the whole.
        listing, first = [], 0
        for n, (w, h, seconds) in enumerate(source.parts):
            count = int(round(seconds * num / den))
            raw = os.path.join(scratch, f"{source.name}.{n}.gray")
            write_frames(raw, source.file_id, first, count, w, h)
            part = os.path.join(scratch, f"{source.name}.{n}.ts")
            run([ffmpeg, "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "gray", "-s", f"{w}x{h}",
                 "-r", source.rate, "-i", raw, *h264("-x264-params", "repeat-headers=1:keyint=30"),
                 "-output_ts_offset", str(first * den / num), part])
            listing.append(f"file '{part}'")
            first += count
        concat = os.path.join(scratch, source.name + ".txt")
        with open(concat, "w") as f:
            f.write("\n".join(listing) + "\n")
        run([ffmpeg, "-v", "error", "-y", "-f", "concat", "-safe", "0", "-i", concat, *audio_in, "-i", pcm,
             "-map", "0:v", "-map", "1:a", "-c:v", "copy", *audio_filters, *source.audio, out])
        return

    count = int(round(source.seconds * num / den))
    raw = os.path.join(scratch, source.name + ".gray")
    write_frames(raw, source.file_id, 0, count, WIDTH, HEIGHT)
    video_in = ["-f", "rawvideo", "-pix_fmt", "gray", "-s", f"{WIDTH}x{HEIGHT}", "-r", source.rate]
    video_filters = ([f"select='{source.select}'"] if source.select else []) + (
        [f"setpts=PTS+{source.video_offset}/TB"] if source.video_offset else [])
    video_filters = ["-vf", ",".join(video_filters)] if video_filters else []
    sound_in = [*audio_in, "-i", pcm] if source.audio is not None else []
    maps = ["-map", "0:v"] + (["-map", "1:a", *audio_filters, *source.audio] if source.audio is not None else [])
    run([ffmpeg, "-v", "error", "-y", *video_in, "-i", raw, *sound_in, *maps, *video_filters, *source.video,
         *source.extra, out])


SHOWINFO = re.compile(rb"n:\s*\d+\s+pts:\s*(-?\d+)\s+pts_time:(-?[\d.e+-]+)")


def file_start(ffmpeg, path):
    """Where the file's time line begins: its earliest timestamp of any
    stream. FFmpeg counts from there, but only while every stream is read,
    so the decoders below keep the stored times and subtract this."""
    ffprobe = os.path.join(os.path.dirname(ffmpeg), "ffprobe")
    done = run([ffprobe, "-v", "error", "-show_entries", "format=start_time", "-of", "csv=p=0", path])
    text = done.stdout.decode().strip()
    return float(text) if text not in ("", "N/A") else 0.0


def decode_picture(ffmpeg, path, width=WIDTH, height=HEIGHT):
    """Every frame of the file's picture in presentation order, as gray
    frames of width x height, with its time on the file's own line."""
    start = file_start(ffmpeg, path)
    done = run([ffmpeg, "-hide_banner", "-nostats", "-copyts", "-i", path, "-map", "0:v:0", "-vf",
                f"showinfo,scale={width}:{height}:flags=area,format=gray", "-fps_mode", "passthrough",
                "-f", "rawvideo", "-"])
    times = [round(float(m.group(2)) - start, 9) for m in SHOWINFO.finditer(done.stderr)]
    size = width * height
    frames = np.frombuffer(done.stdout, dtype=np.uint8)
    count = len(frames) // size
    frames = frames[:count * size].reshape(count, height, width)
    if len(times) != count:
        raise RuntimeError(f"{path}: {count} frames but {len(times)} times")
    return times, frames


def decode_sound(ffmpeg, path):
    """The file's sound as mono at 48 kHz, sample 0 at the file's time 0
    (silence before its first sample); an empty array without sound."""
    ffprobe = os.path.join(os.path.dirname(ffmpeg), "ffprobe")
    if not run([ffprobe, "-v", "error", "-select_streams", "a", "-show_entries", "stream=index", "-of", "csv=p=0",
                path]).stdout.strip():
        return np.zeros(0, dtype=np.float32)
    start = file_start(ffmpeg, path)
    done = subprocess.run([ffmpeg, "-v", "error", "-copyts", "-i", path, "-map", "0:a:0", "-af",
                           f"asetpts=PTS-{start!r}/TB,aresample={AUDIO_RATE}:first_pts=0", "-ac", "1",
                           "-f", "f32le", "-"], capture_output=True)
    if done.returncode != 0:
        raise RuntimeError(f"{path}: {done.stderr.decode(errors='replace')[-2000:]}")
    return np.frombuffer(done.stdout, dtype=np.float32)


def heard_span(sound):
    """Where the noise begins and ends, to a millisecond: the first and last
    millisecond at a tenth of the sound's typical strength or more."""
    per_ms = AUDIO_RATE // 1000
    blocks = sound[:len(sound) // per_ms * per_ms].reshape(-1, per_ms)
    rms = np.sqrt(np.mean(blocks.astype(np.float64) ** 2, axis=1))
    loud = np.flatnonzero(rms > 0.1 * np.median(rms[rms > 1e-4]))
    return loud[0] / 1000, (loud[-1] + 1) / 1000


def read_code(frame):
    """What one gray frame shows: ("code", id, index), ("black",) or
    ("other",), and the 32 block values."""
    height, width = frame.shape
    row = height // 3
    values = []
    for r in range(2):
        y0, y1 = r * row + row // 4, r * row + 3 * row // 4
        for b in range(BLOCKS):
            x0, x1 = b * width // BLOCKS, (b + 1) * width // BLOCKS
            pad = max(1, (x1 - x0) // 4)
            values.append(float(frame[y0:y1, x0 + pad:x1 - pad].mean()))
    values = np.array(values)
    if values.max() < 40 and frame.mean() < 30:
        return ("black",), values
    top, bottom = values[:BLOCKS], values[BLOCKS:]
    clear = np.all((np.minimum(top, bottom) < 70) & (np.maximum(top, bottom) > 180))
    bits = top > bottom
    if not clear or not bits[0]:
        return ("other",), values
    value = 0
    for bit in bits[1:]:
        value = (value << 1) | int(bit)
    return ("code", value >> INDEX_BITS, value & ((1 << INDEX_BITS) - 1)), values


@dataclass
class Media:
    """What a generated file holds, as read back by decoding it."""
    name: str
    path: str
    file_id: int
    rate: float
    frame_times: list      # presentation time of each frame, file time line
    frame_index: list      # the index each frame shows
    picture_end: float     # the last frame's time plus its duration
    sound: np.ndarray      # mono, 48 kHz, sample 0 at time 0
    sound_start: float     # where the decoded sound begins and ends
    sound_end: float


def read_back(ffmpeg, source, path):
    times, frames = decode_picture(ffmpeg, path)
    index = []
    for n, frame in enumerate(frames):
        code, _ = read_code(frame)
        if code[0] != "code" or code[1] != source.file_id:
            raise RuntimeError(f"{path}: frame {n} at {times[n]} reads {code}")
        index.append(code[2])
    if any(b <= a for a, b in zip(index, index[1:])):
        raise RuntimeError(f"{path}: frame indices do not rise: {index[:40]}")
    num, den = (int(v) for v in (source.rate.split("/") + ["1"])[:2])
    sound = decode_sound(ffmpeg, path)
    start, end = heard_span(sound) if len(sound) else (0.0, 0.0)
    return {
        "name": source.name, "file_id": source.file_id, "rate": num / den, "frame_times": times,
        "frame_index": index, "picture_end": times[-1] + den / num,
        "sound_start": start, "sound_end": end,
    }, sound


def media_folder(ffmpeg):
    """The folder of generated files, made on first use."""
    base = os.path.join(tempfile.gettempdir(), f"tavelmoor-exact-media-v{VERSION}")
    if os.path.exists(os.path.join(base, "complete")):
        return base
    with open(base + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if os.path.exists(os.path.join(base, "complete")):
            return base
        shutil.rmtree(base, ignore_errors=True)
        making = base + f".making-{os.getpid()}"
        shutil.rmtree(making, ignore_errors=True)
        os.makedirs(making)
        try:
            catalogue = make_all(ffmpeg, making)
        except BaseException:
            shutil.rmtree(making, ignore_errors=True)
            raise
        with open(os.path.join(making, "catalogue.json"), "w") as f:
            json.dump(catalogue, f)
        with open(os.path.join(making, "complete"), "w") as f:
            f.write("ok")
        os.rename(making, base)
    return base


def make_all(ffmpeg, folder):
    """Makes every file into `folder`; returns what each holds."""
    with tempfile.TemporaryDirectory() as scratch:
        def make(source):
            make_source(ffmpeg, source, folder, scratch)
            entry, sound = read_back(ffmpeg, source, os.path.join(folder, source.name))
            sound.tofile(os.path.join(folder, source.name + ".sound.f32"))
            return source.name, entry
        with ThreadPoolExecutor(max_workers=4) as pool:
            return dict(pool.map(make, SOURCES))


_loaded = {}


def media(ffmpeg, name):
    """The generated file `name`, with what it holds."""
    folder = media_folder(ffmpeg)
    if name not in _loaded:
        with open(os.path.join(folder, "catalogue.json")) as f:
            entry = json.load(f)[name]
        sound = np.fromfile(os.path.join(folder, name + ".sound.f32"), dtype=np.float32)
        _loaded[name] = Media(path=os.path.join(folder, name), sound=sound, **entry)
    return _loaded[name]
