#!/bin/sh
# Every real RAW file of the test media developed with orvane-cli (no film, every tool at
# its default) and, when installed, with rawtherapee-cli (its default profile), each held
# against the camera's own rendering, the JPEG embedded in the RAW file
# (orvane-raw-compare): mean level, median and 95th-percentile CIEDE2000 and the share of
# clipped pixels, after scaling the development to the camera JPEG's size.
# Goal: Orvane's median difference no larger than rawtherapee-cli's on every file, and its
# mean level within 5 % of the camera's (exits 1 when Orvane misses the level goal, or
# the median goal where rawtherapee-cli ran).
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build/release}
CLI=${CLI:-$BUILD/apps/orvane-cli/orvane-cli}
COMPARE=${COMPARE:-$BUILD/bench/orvane-raw-compare}
MEDIA=${ORVANE_TEST_MEDIA:-$ROOT/build/test-media}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

status=0
found=0
for raw in "$MEDIA"/*.CR2 "$MEDIA"/*.CR3 "$MEDIA"/*.NEF "$MEDIA"/*.ARW "$MEDIA"/*.RAF "$MEDIA"/*.ORF "$MEDIA"/*.RW2 \
           "$MEDIA"/*.DNG "$MEDIA"/*.cr2 "$MEDIA"/*.nef "$MEDIA"/*.dng; do
  [ -f "$raw" ] || continue
  found=1
  name=$(basename "$raw")
  echo "$name"
  "$CLI" render "$raw" "$WORK/orvane.png" >/dev/null
  orvane=$("$COMPARE" "$raw" "$WORK/orvane.png")
  printf '  %-16s %s\n' orvane "$orvane"
  level=$(echo "$orvane" | sed -n 's/.*camera [0-9.]*, \([-+0-9.]*\) %.*/\1/p')
  if ! awk "BEGIN { exit !($level <= 5 && $level >= -5) }"; then
    echo "  NOT MET: mean level within 5 % of the camera's"; status=1
  fi
  if command -v rawtherapee-cli >/dev/null 2>&1; then
    rawtherapee-cli -q -Y -d -o "$WORK/rt.tif" -t -c "$raw" >/dev/null 2>&1 || true
    if [ -f "$WORK/rt.tif" ]; then
      therapee=$("$COMPARE" "$raw" "$WORK/rt.tif")
      printf '  %-16s %s\n' rawtherapee-cli "$therapee"
      ours=$(echo "$orvane" | sed -n 's/.*median \([0-9.]*\).*/\1/p')
      theirs=$(echo "$therapee" | sed -n 's/.*median \([0-9.]*\).*/\1/p')
      if ! awk "BEGIN { exit !($ours <= $theirs) }"; then
        echo "  NOT MET: median difference no larger than rawtherapee-cli's"; status=1
      fi
      rm -f "$WORK/rt.tif"
    fi
  fi
done
[ "$found" = 1 ] || { echo "no RAW files in $MEDIA (scripts/fetch-test-media.sh)"; exit 1; }
exit $status
