#!/usr/bin/env bash
# Draws the application icon and writes every size the build needs:
# 32x32.png, 128x128.png, 128x128@2x.png, icon.ico and icon.icns.
# Needs ImageMagick (/usr/bin/convert) and /usr/bin/python3. The results are
# committed; run this only to change the icon.
set -euo pipefail
cd "$(dirname "$0")"
convert=/usr/bin/convert

# 512 px master: a rounded accent square, a film strip and a play triangle.
"$convert" -size 512x512 xc:none \
  -fill '#5b5bf0' -draw 'roundrectangle 24,24 488,488 96,96' \
  -fill '#1e1e23' -draw 'rectangle 88,120 424,392' \
  -fill '#e8e8ec' \
  -draw 'rectangle 104,136 136,160' -draw 'rectangle 168,136 200,160' \
  -draw 'rectangle 232,136 264,160' -draw 'rectangle 296,136 328,160' \
  -draw 'rectangle 360,136 392,160' \
  -draw 'rectangle 104,352 136,376' -draw 'rectangle 168,352 200,376' \
  -draw 'rectangle 232,352 264,376' -draw 'rectangle 296,352 328,376' \
  -draw 'rectangle 360,352 392,376' \
  -fill '#ffd43b' -draw 'polygon 216,192 216,320 328,256' \
  master.png

"$convert" master.png -resize 32x32 -strip -depth 8 PNG32:32x32.png
"$convert" master.png -resize 128x128 -strip -depth 8 PNG32:128x128.png
"$convert" master.png -resize 256x256 -strip -depth 8 PNG32:128x128@2x.png
"$convert" master.png -define icon:auto-resize=256,128,64,48,32,16 -depth 8 icon.ico

# ICNS: the header, then one entry per size holding the PNG as it is.
/usr/bin/python3 - <<'PY'
import struct
entries = [(b"icp5", "32x32.png"), (b"ic07", "128x128.png"), (b"ic08", "128x128@2x.png")]
body = b""
for kind, name in entries:
    data = open(name, "rb").read()
    body += kind + struct.pack(">I", len(data) + 8) + data
open("icon.icns", "wb").write(b"icns" + struct.pack(">I", len(body) + 8) + body)
PY
rm master.png
