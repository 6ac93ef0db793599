#!/bin/sh
# Draws a story intro's picture at build time: the game renders a picture scene offscreen and the
# last frame becomes the picture. Where the game cannot draw (a build without the renderer, or no
# EGL), the picture's drawn stand-in (an SVG) is rasterised instead, and the build says so.
#
#   tools/intro_pictures.sh GAME SCENE_FILE OUT.png FALLBACK.svg SCRATCH_DIR
#
# SCENE_FILE is a scene outside content/scenes/ (its `scene:` name is its file's stem); it is
# read from a scratch content root whose other folders point back at the real content.
set -eu
if [ $# -ne 5 ]; then
  echo "usage: tools/intro_pictures.sh GAME SCENE_FILE OUT.png FALLBACK.svg SCRATCH_DIR" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")/.." && pwd)
game=$1 scene=$2 out=$3 fallback=$4 scratch=$5
name=$(basename "$scene" .yaml)
rm -rf "$scratch"
mkdir -p "$scratch/content/scenes" "$(dirname "$out")"
for entry in "$here"/content/*; do
  [ "$(basename "$entry")" = scenes ] || ln -s "$entry" "$scratch/content/"
done
ln -s "$(cd "$(dirname "$scene")" && pwd)/$(basename "$scene")" "$scratch/content/scenes/"
if REDHOOD_CONTENT=$scratch/content MESA_SHADER_CACHE_DISABLE=true "$game" --headless --frames 3 --seed 1 \
     --data-dir "$scratch/data" --scene "$name" --width 960 --height 600 --screenshot "$out" \
     >"$scratch/log" 2>&1 && [ -s "$out" ]; then
  rm -rf "$scratch"
  exit 0
fi
echo "intro pictures: $name could not be drawn ($(tail -1 "$scratch/log")); rasterising $fallback instead" >&2
rm -rf "$scratch"
if ! command -v rsvg-convert >/dev/null 2>&1; then
  echo "intro pictures: rsvg-convert not found either (package librsvg2-bin): the intro shows no picture of $name" >&2
  exit 0
fi
exec rsvg-convert --format=png --zoom=1.5 --output="$out" "$fallback"
