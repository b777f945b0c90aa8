"""Project documents for the exact-export tests, and their export through the
program's own command road (tavelmoor-invoke render_project)."""

import json
import os
import subprocess
import time
import uuid

NEUTRAL = {"brightness": 0, "contrast": 0, "saturation": 0, "exposure": 0, "whiteBalanceKelvinShift": 0,
           "lutFileName": None}


def clip(name, start, end, source_in, fade=None, clip_id=None):
    """A clip of the file `name` on the track from start to end, showing the
    file from source_in for as long; `fade` seconds of fade into it."""
    return {"id": clip_id or f"{name}@{start}", "assetId": name, "trackStart": start, "trackEnd": end,
            "sourceIn": source_in, "sourceOut": source_in + (end - start), "volume": 1,
            "colorCorrection": dict(NEUTRAL),
            "transitionIn": {"type": "crossfade", "durationSeconds": fade} if fade else None,
            "textOverlays": []}


def track(kind, clips):
    return {"id": f"{kind}-track", "type": kind, "index": 0, "name": kind.title(), "muted": False,
            "locked": False, "clips": clips}


def project(media, video, audio, width=160, height=90, codec="h264"):
    """`media`: name -> Media of every file a clip uses; `video`, `audio`:
    the clips of the video track and the audio track."""
    used = sorted({c["assetId"] for c in video + audio})
    return {
        "schemaVersion": "1.0.0", "id": "exact", "name": "exact", "fps": 30,
        "resolution": {"width": width, "height": height},
        "createdAt": "2026-01-01T00:00:00.000Z", "updatedAt": "2026-01-01T00:00:00.000Z",
        "mediaAssets": [{"id": n, "fileName": n, "originalPath": media[n].path,
                         "durationSeconds": media[n].picture_end, "width": width, "height": height,
                         "hasVideo": True, "hasAudio": True} for n in used],
        "tracks": [track("video", video), track("audio", audio)],
        "exportSettings": {"codec": codec, "qualityPreset": "medium", "fileName": "out.mp4"},
    }


def both_tracks(clips):
    """The same clips on the video and the audio track, as a dragged file
    lands."""
    return clips, [dict(c, id=c["id"] + "-a", transitionIn=None) for c in clips]


def render(build_dir, document, output_path, limit_seconds):
    """Runs render_project; returns (answer or None, error text or None,
    seconds)."""
    args = {"projectJson": json.dumps(document, separators=(",", ":")), "outputPath": output_path,
            "jobId": str(uuid.uuid4())}
    began = time.monotonic()
    try:
        done = subprocess.run([os.path.join(build_dir, "tavelmoor-invoke"), "render_project", "-"],
                              input=json.dumps(args).encode(), capture_output=True, timeout=limit_seconds)
    except subprocess.TimeoutExpired:
        return None, f"no answer within {limit_seconds} s", time.monotonic() - began
    seconds = time.monotonic() - began
    lines = [line for line in done.stdout.decode(errors="replace").splitlines() if line.strip()]
    if not lines:
        return None, f"no output (exit {done.returncode}): {done.stderr.decode(errors='replace')[-500:]}", seconds
    last = json.loads(lines[-1])
    if "ok" in last:
        return last["ok"], None, seconds
    return None, str(last.get("error"))[-800:], seconds
