#!/bin/sh
# A 10-second 1080p30 clip with a typical look (a film at 80 %, grain, fade, vignette)
# through Orvane and through ffmpeg applying a comparable look (lut3d with the same film as
# a .cube, noise, vignette), in the same run on the same machine:
#   - the look alone, without encoding (Orvane: orvane-video-look-bench; ffmpeg: the
#     filters into the null muxer); both include decoding the clip. Each tool also decodes
#     the clip alone (Orvane to BGRA, as its look takes frames; ffmpeg to its own 4:2:0,
#     so its conversion to RGB counts with its filters), and the look's rate with that
#     decoding time taken out is reported beside. Every run is timed as a whole process,
#     start-up included (ffmpeg's reads the .cube, Orvane's loads its catalogues and
#     film), so neither tool's start-up is left out; the rate Orvane's bench measures
#     around its frames alone is reported as well;
#   - the whole export with the same encoder settings (H.264 4:2:0 at the clip's video rate
#     plus 128 kbit/s, AAC 128 kbit/s 44.1 kHz stereo): orvane-cli render-video --code 400.
# Each is run three times (RUNS), the two tools alternately; medians are compared.
# Exits 1 when a target is missed: the look with decoding included at least 2x ffmpeg's
# filter rate (a floor that must not regress: the look runs at 2.1-2.5x today), and the
# export no slower than ffmpeg's with the comparable look. The other rates are reported.
# Also reports what each export's own pictures cost the encoder: both outputs decoded and
# encoded again by the same ffmpeg/libx264 settings, CPU seconds. Most of an export is
# x264, and its effort depends on the pictures (coarse grain costs more than fine noise).
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
CLI=${CLI:-$ROOT/build/release/apps/orvane-cli/orvane-cli}
LOOK=${LOOK:-$ROOT/build/release/bench/orvane-video-look-bench}
FILM="Kiteday 100"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

ffmpeg -v error -y -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=10" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=10" \
  -vf "noise=alls=8:allf=t" -c:v libx264 -b:v 8M -pix_fmt yuv420p -c:a aac -b:a 128k "$WORK/clip.mp4"
"$CLI" film-lut "$FILM" "$WORK/film.cube" >/dev/null
FILTERS="lut3d=$WORK/film.cube,noise=alls=12:allf=t,vignette=PI/5"
VIDEO_RATE=$(ffprobe -v error -select_streams v:0 -show_entries stream=bit_rate -of csv=p=0 "$WORK/clip.mp4")
RATE=$((VIDEO_RATE + 128000))
FRAMES=300

seconds() {  # seconds COMMAND: wall-clock time of one run
  /usr/bin/time -f "%e" -o "$WORK/t" sh -c "$*" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  cat "$WORK/t"
}

# The machine's speed drifts by up to 20 % from minute to minute: each measurement is run
# RUNS times, ffmpeg's and Orvane's alternately, and the medians are compared.
RUNS=${RUNS:-3}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "10-second 1080p30 clip, typical look ($(nproc) cores), medians of $RUNS alternate runs"
: >"$WORK/ffmpeg_look"; : >"$WORK/orvane_look"; : >"$WORK/orvane_look_alone"
: >"$WORK/ffmpeg_decode"; : >"$WORK/orvane_decode"
: >"$WORK/ffmpeg_export"; : >"$WORK/orvane_export"
for run in $(seq "$RUNS"); do
  seconds "ffmpeg -v error -i '$WORK/clip.mp4' -vf '$FILTERS' -f null -" >>"$WORK/ffmpeg_look"
  seconds "'$LOOK' '$WORK/clip.mp4' >'$WORK/look_run'" >>"$WORK/orvane_look"
  grep -qx "frames $FRAMES" "$WORK/look_run" || { echo "the look did not render $FRAMES frames" >&2; exit 1; }
  awk '/^look/ {print $2}' "$WORK/look_run" >>"$WORK/orvane_look_alone"
  seconds "ffmpeg -v error -i '$WORK/clip.mp4' -an -f null -" >>"$WORK/ffmpeg_decode"
  seconds "'$LOOK' --decode-only '$WORK/clip.mp4'" >>"$WORK/orvane_decode"
  # 4:2:0 as Orvane writes it: left to itself, ffmpeg would encode lut3d's RGB output as 4:4:4.
  seconds "ffmpeg -v error -y -i '$WORK/clip.mp4' -vf '$FILTERS' -c:v libx264 -b:v $RATE -pix_fmt yuv420p -c:a aac -b:a 128k -ar 44100 -ac 2 '$WORK/ffmpeg.mov'" >>"$WORK/ffmpeg_export"
  seconds "'$CLI' render-video '$WORK/clip.mp4' '$WORK/orvane.mov' --code 400 --film '$FILM' --set STRENGTH=80 --set GRAIN=40 --set FADE=30 --set VIGNETTE=40" >>"$WORK/orvane_export"
done
ffmpeg_look=$(median <"$WORK/ffmpeg_look")
orvane_look=$(median <"$WORK/orvane_look")
orvane_look_alone=$(median <"$WORK/orvane_look_alone")
ffmpeg_decode=$(median <"$WORK/ffmpeg_decode")
orvane_decode=$(median <"$WORK/orvane_decode")
ffmpeg_export=$(median <"$WORK/ffmpeg_export")
orvane_export=$(median <"$WORK/orvane_export")
echo "each run, ffmpeg export: $(tr '\n' ' ' <"$WORK/ffmpeg_export")s; orvane export: $(tr '\n' ' ' <"$WORK/orvane_export")s"
# The encoder's effort on each look's output: user + system seconds of the same encode.
cpu_seconds() {
  /usr/bin/time -f "%U %S" -o "$WORK/t" sh -c "$*" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  awk '{ printf "%.1f", $1 + $2 }' "$WORK/t"
}
reencode() {
  ffmpeg -v error -y -i "$1" -an -c:v rawvideo -pix_fmt yuv420p -f nut "$WORK/raw.nut"
  cpu_seconds "ffmpeg -v error -y -i '$WORK/raw.nut' -c:v libx264 -b:v $RATE -f mp4 /dev/null"
  rm -f "$WORK/raw.nut"
}
ffmpeg_encoder=$(reencode "$WORK/ffmpeg.mov")
orvane_encoder=$(reencode "$WORK/orvane.mov")
rate() { awk "BEGIN { printf \"%.1f\", $FRAMES / ($1) }"; }
ffmpeg_fps=$(rate "$ffmpeg_look")
orvane_fps=$(rate "$orvane_look")
# Decoding taken out: the time of the decode-only run subtracted from the look's.
ffmpeg_filters=$(rate "$ffmpeg_look - $ffmpeg_decode")
orvane_without=$(rate "$orvane_look - $orvane_decode")
printf '%-40s %8s fps\n' "ffmpeg filters, decoding included" "$ffmpeg_fps" "orvane look, decoding included" "$orvane_fps" \
  "orvane look, its frames alone in the run" "$orvane_look_alone" \
  "ffmpeg decoding alone" "$(rate "$ffmpeg_decode")" \
  "orvane decoding alone (to BGRA)" "$(rate "$orvane_decode")" \
  "ffmpeg filters, decoding taken out" "$ffmpeg_filters" "orvane look, decoding taken out" "$orvane_without"
printf '%-40s %8.2f s\n' "ffmpeg export" "$ffmpeg_export" "orvane export" "$orvane_export"
printf '%-40s %8s s CPU\n' "x264 on ffmpeg's output again" "$ffmpeg_encoder" "x264 on orvane's output again" "$orvane_encoder"

status=0
check() {
  if awk "BEGIN { exit !($2) }"; then echo "met:     $1"; else echo "NOT MET: $1"; status=1; fi
}
echo
check "look with decoding at least 2x ffmpeg's filter rate ($(awk "BEGIN { printf \"%.1f\", $orvane_fps / $ffmpeg_fps }")x)" "$orvane_fps >= 2 * $ffmpeg_fps"
check "export no slower than ffmpeg's ($orvane_export s against $ffmpeg_export s)" "$orvane_export <= $ffmpeg_export"
exit $status
