#!/bin/sh
# A 24-megapixel JPEG through orvane-cli and through the tools a person would otherwise
# use, in the same run on the same machine (medians of three runs, wall-clock time and
# peak memory from /usr/bin/time):
#   - decode and re-encode only (djpeg | cjpeg -quality 95): the floor for any JPEG-in,
#     JPEG-out film tool;
#   - the film alone at strength 100, quality 0.95: orvane-cli render, ffmpeg's lut3d with
#     the film as a .cube file, ImageMagick's -hald-clut with the film as a HALD image
#     (both written by orvane-cli film-lut);
#   - the typical look (film at 80, grain, fade, vignette, clarity, sharpen) with orvane-cli,
#     rendered to a file and exported into a photo library as a new asset.
# The picture is the real phone photo of the test media enlarged to 6000 x 4000 when it is
# there (scripts/fetch-test-media.sh), else ffmpeg's test pattern.
# Exits 1 when a target is missed: film alone at most 2x the floor and at least 4x faster
# than ffmpeg and 10x faster than ImageMagick; the typical look at most 1.5 s and 1.5 GB.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
CLI=${CLI:-$ROOT/build/release/apps/orvane-cli/orvane-cli}
MEDIA=${ORVANE_TEST_MEDIA:-$ROOT/build/test-media}
IM=$(command -v convert-im6.q16 || command -v magick || echo /usr/bin/convert)
FILM="Kiteday 100"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

if [ -f "$MEDIA/IMG_20191224_234846.jpg" ]; then
  ffmpeg -v error -y -i "$MEDIA/IMG_20191224_234846.jpg" -vf scale=6000:4000 -q:v 2 "$WORK/in.jpg"
else
  ffmpeg -v error -y -f lavfi -i testsrc2=size=6000x4000:rate=1 -frames:v 1 -q:v 2 "$WORK/in.jpg"
fi
"$CLI" film-lut "$FILM" "$WORK/film.cube" >/dev/null
"$CLI" film-lut "$FILM" "$WORK/film-hald.png" >/dev/null

# measure NAME COMMAND: three runs; prints the median seconds and peak kilobytes.
measure() {
  name=$1; shift
  for i in 1 2 3; do
    /usr/bin/time -f "%e %M" -o "$WORK/time.$i" sh -c "$*" >/dev/null 2>&1 || { echo "$name failed: $*" >&2; exit 1; }
  done
  seconds=$(cat "$WORK"/time.? | awk '{print $1}' | sort -n | sed -n 2p)
  kilobytes=$(cat "$WORK"/time.? | awk '{print $2}' | sort -n | sed -n 2p)
  printf '%-44s %8.2f s %8d MB\n' "$name" "$seconds" "$((kilobytes / 1024))"
  eval "$(echo "$name" | tr -c 'a-zA-Z0-9\n' '_')_s=$seconds"
  eval "$(echo "$name" | tr -c 'a-zA-Z0-9\n' '_')_kb=$kilobytes"
}

echo "24-megapixel JPEG in, JPEG quality 95 out ($(nproc) cores)"
measure floor "djpeg '$WORK/in.jpg' | cjpeg -quality 95 > '$WORK/floor.jpg'"
measure orvane_film "'$CLI' render '$WORK/in.jpg' '$WORK/orvane.jpg' --film '$FILM' --quality 0.95"
measure ffmpeg_lut3d "ffmpeg -v error -y -i '$WORK/in.jpg' -vf lut3d='$WORK/film.cube' -q:v 2 '$WORK/ffmpeg.jpg'"
measure imagemagick_hald "'$IM' '$WORK/in.jpg' '$WORK/film-hald.png' -hald-clut -quality 95 '$WORK/im.jpg'"
TYPICAL="--film '$FILM' --set STRENGTH=80 --set GRAIN=40 --set FADE=30 --set VIGNETTE=40 --set CLARITY=30 --set SHARPEN=20"
measure orvane_typical "'$CLI' render '$WORK/in.jpg' '$WORK/typical.jpg' $TYPICAL --quality 0.95"
# The same look exported into a photo library as a new asset (JPEG 95: quality 0.99), as the
# editor's save does; the settings and the library live in the work folder.
measure orvane_export_to_library "XDG_CONFIG_HOME='$WORK/config' '$CLI' export '$WORK/in.jpg' --library '$WORK/library' --format 95 $TYPICAL"

status=0
check() {  # check DESCRIPTION CONDITION
  if awk "BEGIN { exit !($2) }"; then echo "met:     $1"; else echo "NOT MET: $1"; status=1; fi
}
echo
check "film alone at most 2x djpeg|cjpeg ($(awk "BEGIN { printf \"%.2f\", $orvane_film_s / $floor_s }")x)" "$orvane_film_s <= 2 * $floor_s"
check "film alone at least 4x faster than ffmpeg lut3d ($(awk "BEGIN { printf \"%.1f\", $ffmpeg_lut3d_s / $orvane_film_s }")x)" "$ffmpeg_lut3d_s >= 4 * $orvane_film_s"
check "film alone at least 10x faster than ImageMagick -hald-clut ($(awk "BEGIN { printf \"%.1f\", $imagemagick_hald_s / $orvane_film_s }")x)" "$imagemagick_hald_s >= 10 * $orvane_film_s"
check "typical look at most 1.5 s" "$orvane_typical_s <= 1.5"
check "typical look at most 1.5 GB peak memory" "$orvane_typical_kb <= 1536 * 1024"
exit $status
