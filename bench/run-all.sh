#!/usr/bin/env bash
# `make bench`: every benchmark program and comparison script in turn. Each one that
# misses a target says which (and exits non-zero); all of them run all the same, and the
# run ends with the list of those that missed and exits 1 when there is any.
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BENCH=$ROOT/build/release/bench
export ORVANE_TEST_MEDIA=${ORVANE_TEST_MEDIA:-$ROOT/build/test-media}

missed=()
run() {  # run NAME COMMAND...
  echo "== $1"
  "${@:2}" || missed+=("$1")
}
run orvane-bench "$BENCH/orvane-bench" --benchmark_min_time=0.2
run orvane-image-bench "$BENCH/orvane-image-bench"
run orvane-chain-memory "$BENCH/orvane-chain-memory"
run orvane-jpeg-bench "$BENCH/orvane-jpeg-bench"
run orvane-video-bench "$BENCH/orvane-video-bench"
run orvane-library-bench "$BENCH/orvane-library-bench"
run orvane-film-bench "$BENCH/orvane-film-bench"
run orvane-stages-bench "$BENCH/orvane-stages-bench"
run orvane-chain-bench "$BENCH/orvane-chain-bench"
run orvane-video-preview-bench "$BENCH/orvane-video-preview-bench"
run orvane-editor-bench "$BENCH/orvane-editor-bench"
run orvane-edit-thumbnail-bench "$BENCH/orvane-edit-thumbnail-bench"
run orvane-editor-page-bench "$BENCH/orvane-editor-page-bench"
run orvane-startup-bench "$BENCH/orvane-startup-bench"
run orvane-picker-bench "$BENCH/orvane-picker-bench"
run orvane-strips-bench "$BENCH/orvane-strips-bench"
run orvane-zoom-bench "$BENCH/orvane-zoom-bench"
run compare-tools.sh bash "$ROOT/bench/compare-tools.sh"
run compare-video.sh bash "$ROOT/bench/compare-video.sh"
run compare-raw.sh sh "$ROOT/bench/compare-raw.sh"
run sync-server-bench.sh bash "$ROOT/bench/sync-server-bench.sh" "$ROOT/build/release"

echo
if [ ${#missed[@]} -eq 0 ]; then
  echo "make bench: every target met"
  exit 0
fi
echo "make bench: targets MISSED by ${missed[*]} (their NOT MET lines above say which)"
exit 1
