#!/usr/bin/env bash
# Export time and FFmpeg's peak memory for many one-second clips of one file,
# in source order and reversed, beside one clip of the same total length and
# beside plain ffmpeg encoding that length from one input with the same
# encoder settings. Runs the real render_project command (tavelmoor-invoke);
# the peak memory is the largest resident size of its children (ffmpeg).
# Usage: [REPEAT=N] bench/export_clips_bench.sh [BUILD_DIR] [CASES]
#   CASES: space-separated WIDTHxHEIGHT:CLIPS:ORDER, ORDER "forward" or "reversed".
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cases=${2:-"1920x1080:1:forward 1920x1080:24:forward 1920x1080:24:reversed 1920x1080:80:forward 1920x1080:80:reversed 1920x1080:200:forward 1920x1080:200:reversed"}
invoke=$build/tavelmoor-invoke
ffmpeg=$build/ffmpeg
work=$(mktemp -d /tmp/tavelmoor-export-bench.XXXXXX)
[[ -n ${KEEP_WORK:-} ]] || trap 'rm -rf "$work"' EXIT

# Runs a command under GNU time REPEAT times (1 unless set); prints the median
# seconds and the largest peak MB. The machine is shared, so one run's time
# can be off by a fifth either way.
measure() {
  local times=() peak=0 seconds kb
  for ((run = 0; run < ${REPEAT:-1}; run++)); do
    /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" > "$work/out.txt" 2> "$work/err.txt" || {
      echo "failed: $*" >&2; tail -c 2000 "$work/err.txt" "$work/out.txt" >&2; return 1; }
    read -r seconds kb < "$work/time.txt"
    times+=("$seconds")
    (( kb > peak )) && peak=$kb
  done
  printf "%s %.0f" "$(printf "%s\n" "${times[@]}" | sort -n | sed -n "$(( (${#times[@]} + 1) / 2 ))p")" \
    "$(echo "$peak / 1024" | bc -l)"
}

source_for() {  # size clips -> path of a test-pattern file at least that long
  local file=$work/source_$1_$2.mp4
  if [[ ! -f $file ]]; then
    "$ffmpeg" -v error -y -f lavfi -i "testsrc=size=$1:rate=30" -f lavfi -i "sine=frequency=440:sample_rate=48000" \
      -t "$2" -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -ac 2 "$file"
  fi
  echo "$file"
}

project_json() {  # source size clips order -> project document
  /usr/bin/python3 - "$@" <<'PY'
import json, sys
source, size, clips, order = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
width, height = (int(v) for v in size.split("x"))
neutral = {"brightness": 0, "contrast": 0, "saturation": 0, "exposure": 0, "whiteBalanceKelvinShift": 0,
           "lutFileName": None}
def clip(i, start, length, source_in):
    return {"id": f"c{i}", "assetId": "a", "trackStart": start, "trackEnd": start + length, "sourceIn": source_in,
            "sourceOut": source_in + length, "volume": 1, "colorCorrection": neutral, "transitionIn": None,
            "textOverlays": []}
if clips == 0:  # one clip of the whole length
    count = int(sys.argv[5])
    clip_list = [clip(0, 0, count, 0)]
else:
    clip_list = [clip(i, i, 1, (clips - 1 - i) if order == "reversed" else i) for i in range(clips)]
print(json.dumps({
    "schemaVersion": "1.0.0", "id": "bench", "name": "bench", "fps": 30,
    "resolution": {"width": width, "height": height},
    "mediaAssets": [{"id": "a", "fileName": "source.mp4", "originalPath": source, "durationSeconds": clips,
                     "hasVideo": True, "hasAudio": True}],
    "tracks": [{"id": "v", "type": "video", "index": 0, "name": "V", "muted": False, "locked": False,
                "clips": clip_list},
               {"id": "s", "type": "audio", "index": 0, "name": "A", "muted": False, "locked": False,
                "clips": clip_list}],
    "exportSettings": {"codec": "h264", "qualityPreset": "high", "fileName": "out.mp4"}}, separators=(",", ":")))
PY
}

export_with_invoke() {  # project-json-file -> "seconds peak_MB"
  local args
  args=$(/usr/bin/python3 -c 'import json,sys; print(json.dumps({"projectJson": open(sys.argv[1]).read(), "outputPath": sys.argv[2], "jobId": "bench-job"}, separators=(",", ":")))' "$1" "$work/out.mp4")
  measure "$invoke" render_project "$args"
}

printf "%-10s %6s %-9s | %9s %8s | %9s %8s | %9s %8s | %6s %6s\n" size clips order \
  "clips_s" "clips_MB" "one_s" "one_MB" "plain_s" "plain_MB" "t_x" "mem_x"
for c in $cases; do
  IFS=: read -r size clips order <<< "$c"
  source=$(source_for "$size" "$clips")
  project_json "$source" "$size" "$clips" "$order" > "$work/clips.json"
  project_json "$source" "$size" 0 forward "$clips" > "$work/one.json"
  read -r clips_s clips_mb <<< "$(export_with_invoke "$work/clips.json")"
  read -r one_s one_mb <<< "$(export_with_invoke "$work/one.json")"
  read -r plain_s plain_mb <<< "$(measure "$ffmpeg" -y -i "$source" -t "$clips" -c:v libx264 -preset medium -crf 20 \
    -c:a aac -b:a 192k "$work/plain.mp4")"
  printf "%-10s %6s %-9s | %9s %8s | %9s %8s | %9s %8s | %6.2f %6.2f\n" "$size" "$clips" "$order" \
    "$clips_s" "$clips_mb" "$one_s" "$one_mb" "$plain_s" "$plain_mb" \
    "$(echo "$clips_s / $one_s" | bc -l)" "$(echo "$clips_mb / $one_mb" | bc -l)"
done
