"""Judges an export frame by frame and sample by sample against its project.

The project is reduced to the clips of one video track and one audio track.
What the viewer should see at output frame k (time k/30) is the source frame
that lies at sourceIn + (k/30 - trackStart) in the clip that holds that
time; a later clip takes over from an earlier one at its trackStart. Before
a file's first picture the clip may show black or that first picture; past
its piece or its file's picture, the last picture held. Gaps are black. A
fade into a clip blends, over its length from the clip's start, the picture
before (the previous clip going on where its own frames reach, else its last
picture held, or black after a gap) with the clip's own.

What the listener should hear at an output sample is the file's decoded
sound at the same place; silence in gaps, before a file's sound and past it.
Each clip's sound is found again in its file by correlation, which gives its
offset from where it should be (sync); then every millisecond of the output
is compared with the sound it should hold, and at every cut the wrong or
silent stretch next to it is measured.
"""

import os
import subprocess
from dataclasses import dataclass, field

import numpy as np

import exact_sources as sources

FPS = 30
RATE = sources.AUDIO_RATE
BLOCK = RATE // 1000           # 1 ms: the unit in which sound is judged
CUT_ALLOWANCE = RATE // 1000   # 1 ms of wrong sound or silence at a cut
# A clip's sound may sit at most 1.5 ms off: Matroska and WebM store times in
# whole milliseconds, so that a file's own packets disagree by up to 1 ms.
SYNC_LIMIT = RATE * 3 // 2000
EPSILON = 1e-6


@dataclass
class ClipPlan:
    media: sources.Media
    track_start: float
    track_end: float
    source_in: float
    source_out: float
    fade: float = 0.0


def clips_of(project, media_by_id, track_type):
    tracks = [t for t in project["tracks"] if t["type"] == track_type and not (track_type == "audio" and t["muted"])]
    if len(tracks) > 1:
        raise ValueError(f"the checker reads one {track_type} track")
    if not tracks:
        return []
    plans = []
    for c in sorted(tracks[0]["clips"], key=lambda c: c["trackStart"]):
        fade = c["transitionIn"]["durationSeconds"] if c.get("transitionIn") and track_type == "video" else 0.0
        plans.append(ClipPlan(media_by_id[c["assetId"]], c["trackStart"], c["trackEnd"], c["sourceIn"],
                              c["sourceOut"], fade))
    if plans:
        plans[0].fade = 0.0  # the first clip never fades in
    return plans


def project_total(project):
    ends = [c["trackEnd"] for t in project["tracks"] for c in t["clips"]]
    return max([0.1] + ends)


def shown_until(plans, i):
    """Where clip i stops showing: its end, or the next clip's start."""
    end = plans[i].track_end
    if i + 1 < len(plans):
        end = min(end, plans[i + 1].track_start)
    return end


# --- the picture -------------------------------------------------------------

@dataclass
class Want:
    """What one output frame should show."""
    kind: str                      # "black", "frames", "blend"
    frames: tuple = ()             # acceptable (id, index) pairs
    black_too: bool = False        # before a file's first picture
    before: object = None          # for a blend: the Want it fades from
    after: object = None           # for a blend: the Want it fades to
    label: str = ""
    clip: int = -1                 # the clip that holds the frame; -1 in a gap


def exact_rate(media):
    return abs(media.rate - FPS) < 1e-6


# A source frame rarely lies exactly on the output's grid: the frame at or
# before a time, and the one at or after it, are both sound choices as long
# as a clip keeps to one of them (switching between them is a judder).
ROUNDINGS = ("at-or-before", "at-or-after")


def source_frame(media, seconds, piece_end, rounding):
    """What a clip shows at source time `seconds`: the file's frame that lies
    there, rounded as `rounding` says (within 1 ms, for containers that store
    milliseconds), never one at or past piece_end, and on files not at 30
    frames a second also either neighbour."""
    times = media.frame_times
    last_inside = int(np.searchsorted(times, piece_end - 0.001, side="left")) - 1
    if rounding == "at-or-before":
        at = int(np.searchsorted(times, seconds + 0.001, side="right")) - 1
    else:
        at = int(np.searchsorted(times, seconds - 0.001, side="left"))
    at = min(at, last_inside, len(times) - 1)
    label = f"{media.name} @{seconds:.3f}s"
    before_first = seconds < times[0] - 0.001
    at = max(at, 0)
    spread = 0 if exact_rate(media) else 1
    picks = range(max(0, at - spread), min(len(times), at + spread + 1))
    return Want("frames", tuple((media.file_id, media.frame_index[p]) for p in picks), black_too=before_first,
                label=label)


def clip_picture(plan, t, rounding):
    """A clip's picture at output time t; its own frames reach its end."""
    piece_end = plan.source_in + min(plan.source_out - plan.source_in, plan.track_end - plan.track_start)
    return source_frame(plan.media, plan.source_in + (t - plan.track_start), piece_end, rounding)


def wanted_pictures(project, media_by_id, count, rounding):
    plans = clips_of(project, media_by_id, "video")
    wants = []
    for k in range(count):
        t = k / FPS
        holder = next((i for i, p in enumerate(plans)
                       if p.track_start - EPSILON <= t < shown_until(plans, i) - EPSILON), None)
        if holder is None:
            wants.append(Want("black", label="gap"))
            continue
        p = plans[holder]
        own = clip_picture(p, t, rounding)
        if p.fade > 0 and t < p.track_start + p.fade - EPSILON:
            prev = plans[holder - 1]
            # The clip before goes on into the fade when it reaches the
            # fade's start, its last picture held past its end; after a gap
            # the fade rises from black.
            before = clip_picture(prev, t, rounding) if prev.track_end >= p.track_start - EPSILON \
                else Want("black", label="gap")
            wants.append(Want("blend", before=before, after=own, label="fade", clip=holder))
        else:
            own.clip = holder
            wants.append(own)
    return wants


def level_of(frame_id):
    fid, index = frame_id
    return np.array([sources.LIGHT if b else sources.DARK for b in sources.code_bits(fid, index)], dtype=float)


def want_levels(want):
    """Candidate block levels (top row) for a Want that is not a blend."""
    if want.kind == "black":
        return [np.full(sources.BLOCKS, float(sources.DARK))]
    levels = [level_of(f) for f in want.frames]
    if want.black_too:
        levels.append(np.full(sources.BLOCKS, float(sources.DARK)))
    return levels


def matches_blend(values, want):
    """Whether the top row is a mix (1 - p) * before + p * after of one
    candidate of each, to within the codec's error."""
    top = values[:sources.BLOCKS]
    best = None
    for a in want_levels(want.before):
        for b in want_levels(want.after):
            d = b - a
            p = float(np.clip(np.dot(top - a, d) / np.dot(d, d), 0, 1)) if np.dot(d, d) > 0 else 0.0
            error = float(np.sqrt(np.mean((top - (a + p * d)) ** 2)))
            best = error if best is None else min(best, error)
    return best is not None and best < 18


def matches(code, values, want):
    if want.kind == "black":
        return code[0] == "black"
    if want.kind == "blend":
        return matches_blend(values, want)
    if code[0] == "black":
        return want.black_too
    return code[0] == "code" and (code[1], code[2]) in want.frames


def describe_code(code):
    if code[0] == "code":
        return f"{code[1]}:{code[2]}"
    return code[0]


def describe_want(want):
    if want.kind == "black":
        return "black"
    if want.kind == "blend":
        return f"a blend of ({describe_want(want.before)}) and ({describe_want(want.after)})"
    shown = "|".join(f"{i}:{n}" for i, n in want.frames)
    return shown + ("|black" if want.black_too else "") + f" ({want.label})"


# --- the sound ---------------------------------------------------------------

@dataclass
class SoundPiece:
    """A stretch of output [start, end) in samples that should hold the
    file's sound from `source_at` (a sample of its decoded sound) on, or
    silence when media is None."""
    start: int
    end: int
    media: sources.Media = None
    source_at: int = 0
    clip: int = -1


def sound_pieces(project, media_by_id, total_samples):
    plans = clips_of(project, media_by_id, "audio")
    pieces, at = [], 0
    for i, p in enumerate(plans):
        start = int(round(max(p.track_start, 0) * RATE))
        end = min(int(round(shown_until(plans, i) * RATE)), total_samples)
        if start > at:
            pieces.append(SoundPiece(at, start))
        if end <= start:
            continue
        source_at = int(round((p.source_in + max(0, -p.track_start)) * RATE))
        heard_from = int(round(p.media.sound_start * RATE))
        heard_to = min(int(round(p.media.sound_end * RATE)), int(round(p.source_out * RATE)))
        # Split the clip where its file's sound begins and ends.
        lo = start + max(0, heard_from - source_at)
        hi = start + max(0, heard_to - source_at)
        lo, hi = min(max(lo, start), end), min(max(hi, start), end)
        if lo > start:
            pieces.append(SoundPiece(start, lo, clip=i))
        if hi > lo:
            pieces.append(SoundPiece(lo, hi, p.media, source_at + (lo - start), clip=i))
        if end > hi:
            pieces.append(SoundPiece(hi, end, clip=i))
        at = max(at, end)
    if total_samples > at:
        pieces.append(SoundPiece(at, total_samples))
    return pieces


def find_offset(window, reference):
    """Where `window` lies in `reference` (samples, sub-sample refined) and
    how well it matches there (normalised correlation)."""
    n = len(window)
    if len(reference) < n or not np.any(window):
        return None, 0.0
    size = 1 << int(np.ceil(np.log2(len(reference) + n)))
    corr = np.fft.irfft(np.fft.rfft(reference, size) * np.conj(np.fft.rfft(window, size)), size)[:len(reference) - n + 1]
    running = np.concatenate([[0.0], np.cumsum(reference.astype(np.float64) ** 2)])
    energy = running[n:] - running[:-n]
    score = corr / np.sqrt(np.maximum(energy, 1e-12) * np.dot(window, window))
    best = int(np.argmax(score))
    refined = float(best)
    if 0 < best < len(score) - 1:
        a, b, c = score[best - 1], score[best], score[best + 1]
        if a - 2 * b + c != 0:
            refined += 0.5 * (a - c) / (a - 2 * b + c)
    return refined, float(score[best])


def find_near(window, reference, expected, reach=RATE // 4):
    """find_offset, first within `reach` samples of where the window should
    lie, and only when it is not there in the whole reference."""
    lo = max(0, expected - reach)
    found, score = find_offset(window, reference[lo:expected + reach + len(window)])
    if found is not None and score > 0.8:
        return found + lo, score
    return find_offset(window, reference)


def shifted(reference, start, count, offset):
    """reference[start + offset + i] for i in range(count), offset fractional."""
    positions = start + offset + np.arange(count)
    return np.interp(positions, np.arange(len(reference)), reference, left=0, right=0)


@dataclass
class SoundReport:
    sync_ms: list = field(default_factory=list)      # per sounding piece: offset found, ms
    bad_inside_ms: float = 0.0                       # wrong or silent sound away from cuts
    first_bad: float = None                          # seconds
    worst_cut_ms: float = 0.0
    worst_cut_at: float = None
    problems: list = field(default_factory=list)


def judge_sound(output, pieces):
    report = SoundReport()
    expected = np.zeros(len(output))
    sounding = np.zeros(len(output), dtype=bool)
    for piece in pieces:
        if piece.media is None:
            continue
        ref = piece.media.sound
        count = piece.end - piece.start
        # The piece's offset from where it should be: the median of a few
        # 20 ms windows found anywhere in the file.
        offsets = []
        for w in range(5):
            length = min(960, count)
            at = piece.start + (count - length) * (w + 1) // 6
            found, score = find_near(output[at:at + length], ref, piece.source_at + at - piece.start)
            if found is not None and score > 0.8:
                offsets.append(found - (piece.source_at + at - piece.start))
        if not offsets:
            report.problems.append(f"{piece.start / RATE:.3f}-{piece.end / RATE:.3f}s: the clip's sound is not "
                                   f"found in {piece.media.name}")
            offset = 0.0
        else:
            offset = float(np.median(offsets))
            report.sync_ms.append(offset / RATE * 1000)
            if abs(offset) > SYNC_LIMIT:
                # Told once; its cuts are still judged where it sits.
                # A positive offset plays the file's later sound: it comes early.
                report.problems.append(f"{piece.start / RATE:.3f}s: sound {abs(offset) / RATE * 1000:.2f} ms "
                                       f"{'early' if offset > 0 else 'late'} ({piece.media.name})")
        want = shifted(ref, piece.source_at, count, offset)
        got = output[piece.start:piece.end]
        gain = float(np.dot(got, want) / max(np.dot(want, want), 1e-12))
        expected[piece.start:piece.end] = want * (gain if 0.5 < gain < 2 else 1.0)
        sounding[piece.start:piece.end] = True

    judge = BlockJudge(output, expected, sounding)

    # Cuts: every edge between pieces. From each, whole milliseconds are
    # judged outward on both sides until one holds what it should.
    cuts = sorted({p.start for p in pieces} | {p.end for p in pieces})
    spans = []
    for cut in cuts:
        left = 0
        while cut - (left + 1) * BLOCK >= 0 and judge.bad(cut - (left + 1) * BLOCK, cut - left * BLOCK):
            left += 1
        right = 0
        while cut + (right + 1) * BLOCK <= len(output) and judge.bad(cut + right * BLOCK, cut + (right + 1) * BLOCK):
            right += 1
        spans.append((cut - left * BLOCK - 1, cut + right * BLOCK + 1))
        ms = (left + right) * BLOCK / RATE * 1000
        if (left + right) * BLOCK > CUT_ALLOWANCE:
            report.problems.append(f"cut at {cut / RATE:.3f}s: {ms:.0f} ms of wrong sound or silence")
        if ms > report.worst_cut_ms:
            report.worst_cut_ms, report.worst_cut_at = ms, cut / RATE
    # Away from the cuts: every millisecond that touches none of them.
    inside = []
    for lo in range(0, len(output) - BLOCK + 1, BLOCK):
        hi = lo + BLOCK
        if not any(a < hi and lo < b for a, b in spans) and judge.bad(lo, hi):
            inside.append(lo)
    report.bad_inside_ms = len(inside) * BLOCK / RATE * 1000
    if inside:
        report.first_bad = inside[0] / RATE
        report.problems.append(f"{report.bad_inside_ms:.0f} ms of wrong sound or silence away from cuts, "
                               f"first at {report.first_bad:.3f}s")
    return report


class BlockJudge:
    """Whether a stretch of output holds what it should: where sound is
    wanted, an error below 30 % of the wanted sound's strength (measured
    over the 5 ms around it, so that a quiet moment of the noise does not
    make the codec's error look large); where silence is wanted, a level
    below 0.05."""

    def __init__(self, output, expected, sounding):
        self.output, self.expected, self.sounding = output, expected, sounding
        self.power = np.concatenate([[0.0], np.cumsum(expected ** 2)])
        self.count = np.concatenate([[0], np.cumsum(sounding)])

    def bad(self, lo, hi):
        got, want, wanted = self.output[lo:hi], self.expected[lo:hi], self.sounding[lo:hi]
        if wanted.any():
            a, b = max(0, lo - 2 * BLOCK), min(len(self.output), hi + 2 * BLOCK)
            strength = (self.power[b] - self.power[a]) / max(1, self.count[b] - self.count[a])
            error = np.sum((got[wanted] - want[wanted]) ** 2)
            if error > 0.3 * strength * np.count_nonzero(wanted):
                return True
        quiet = got[~wanted]
        return quiet.size > 0 and float(np.sqrt(np.mean(quiet ** 2))) > 0.05


# --- the whole export --------------------------------------------------------

@dataclass
class Verdict:
    ok: bool
    lines: list
    frames_bad: int = 0
    frames: int = 0
    sound: SoundReport = None


def stream_types(ffprobe, path):
    done = subprocess.run([ffprobe, "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", path],
                          capture_output=True, text=True)
    return done.stdout.split()


def save_frame_pair(ffmpeg, got, want, path):
    """The frame seen beside the frame wanted, as one PNG."""
    height, width = got.shape
    if want.kind == "frames":
        fid, index = want.frames[len(want.frames) // 2]
        right = sources.draw_frame(fid, index, width, height)
    elif want.kind == "blend":
        right = np.full((height, width), 128, dtype=np.uint8)
    else:
        right = np.full((height, width), sources.DARK, dtype=np.uint8)
    pair = np.concatenate([got, np.full((height, 4), 128, dtype=np.uint8), right], axis=1)
    subprocess.run([ffmpeg, "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "gray", "-s",
                    f"{pair.shape[1]}x{height}", "-i", "-", "-frames:v", "1", path],
                   input=pair.tobytes(), check=False)


def judge_export(ffmpeg, ffprobe, output_path, project, media_by_id, keep_dir=None):
    width, height = project["resolution"]["width"], project["resolution"]["height"]
    total = project_total(project)
    count = int(round(total * FPS))
    lines = []
    ok = True

    streams = stream_types(ffprobe, output_path)
    if "video" not in streams or "audio" not in streams:
        return Verdict(False, [f"streams {streams}, wanted a video and an audio stream"])

    times, frames = sources.decode_picture(ffmpeg, output_path, width, height)
    if len(times) != count:
        ok = False
        lines.append(f"length: {len(times)} frames ({len(times) / FPS:.3f}s), wanted {count} ({total:.3f}s)")
    off_grid = sum(1 for i, t in enumerate(times) if abs(t - i / FPS) > 0.002)
    if off_grid:
        ok = False
        first = next(i for i, t in enumerate(times) if abs(t - i / FPS) > 0.002)
        lines.append(f"timing: {off_grid} frames off the 1/30 s grid, first frame {first} at {times[first]:.4f}s")

    seen = []
    for k in range(count):
        shown = int(np.searchsorted(times, k / FPS + 0.001, side="right")) - 1
        seen.append((("nothing",), None, None) if shown < 0 else (*sources.read_code(frames[shown]), frames[shown]))
    # Per clip, the rounding that explains more of its frames.
    wrong = {}
    for rounding in ROUNDINGS:
        for k, want in enumerate(wanted_pictures(project, media_by_id, count, rounding)):
            code, values, frame = seen[k]
            if values is None or not matches(code, values, want):
                wrong.setdefault((want.clip, rounding), []).append((k, code, want, frame))
            else:
                wrong.setdefault((want.clip, rounding), [])
    misses = []
    for clip in sorted({c for c, _ in wrong}):
        misses += min((wrong[(clip, r)] for r in ROUNDINGS), key=len)
    bad = len(misses)
    if bad:
        ok = False
        k, code, want, frame = min(misses, key=lambda m: m[0])
        lines.append(f"picture: {bad} of {count} frames wrong; first frame {k} ({k / FPS:.3f}s) shows "
                     f"{describe_code(code)}, wanted {describe_want(want)}")
        if keep_dir is not None and frame is not None:
            save_frame_pair(ffmpeg, frame, want, os.path.join(keep_dir, f"first-bad-frame-{k}.png"))

    total_samples = int(round(total * RATE))
    output = sources.decode_sound(ffmpeg, output_path)
    if len(output) < total_samples - RATE // 100 or len(output) > total_samples + RATE // 10:
        ok = False
        lines.append(f"sound length {len(output) / RATE:.3f}s, wanted {total:.3f}s")
    output = np.concatenate([output, np.zeros(max(0, total_samples - len(output)), dtype=np.float32)])
    output = output[:total_samples].astype(np.float64)
    report = judge_sound(output, sound_pieces(project, media_by_id, total_samples))
    if report.problems:
        ok = False
        shown = report.problems[:4]
        more = len(report.problems) - len(shown)
        lines.append("sound: " + "; ".join(shown) + (f"; and {more} more" if more else ""))
    if ok:
        sync = max((abs(s) for s in report.sync_ms), default=0.0)
        lines.append(f"{count} frames exact; sound within {sync:.2f} ms, worst cut {report.worst_cut_ms:.0f} ms")
    return Verdict(ok, lines, bad, count, report)
