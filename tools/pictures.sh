#!/bin/sh
# Pictures to look at: each character from the front and from three-quarters, the cottage, and
# every scene of the game in English and in Bulgarian (a story scene also with its diorama placed
# on the table), as PNG files in OUT_DIR.
#
#   tools/pictures.sh OUT_DIR [BUILD_DIR]      (BUILD_DIR defaults to build/release, else build/dev)
#
# The characters stand in small gallery scenes written into a scratch content root next to the
# pictures, which the game reads in place of its own (REDHOOD_CONTENT); every other folder of that
# root points back at the real content, so the gallery shows the real templates and meshes.
set -eu
if [ $# -lt 1 ]; then
  echo "usage: tools/pictures.sh OUT_DIR [BUILD_DIR]" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")/.." && pwd)
out=$1
build=${2:-}
if [ -z "$build" ]; then
  for candidate in build/release build/dev build/debug build/check; do
    if [ -x "$here/$candidate/apps/redhood/redhood" ]; then build=$here/$candidate; break; fi
  done
fi
game=${build:-}/apps/redhood/redhood
if [ ! -x "$game" ]; then
  echo "pictures: no built game under '${build:-build/*}'; build it first (see README)" >&2
  exit 1
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
root=$out/.gallery-content
rm -rf "$root"
mkdir -p "$root/scenes"
for entry in "$here"/content/*; do
  name=$(basename "$entry")
  [ "$name" = scenes ] || ln -s "$entry" "$root/$name"
done
for scene in "$here"/content/scenes/*.yaml; do ln -s "$scene" "$root/scenes/"; done

# gallery NAME TEMPLATE HEIGHT YAW: a scene with the template on a lawn, seen from YAW degrees
# (0: from the front), framed to HEIGHT metres.
gallery() {
  awk -v name="$1" -v template="$2" -v height="$3" -v yaw="$4" 'BEGIN {
    pi = atan2(0, -1); distance = height * 2.1; a = yaw * pi / 180
    x = -sin(a) * distance; z = -cos(a) * distance; y = height * 0.62
    pitch = atan2(y - height * 0.48, distance) * 180 / pi
    printf "scene: Gallery%s\nobjects:\n", name
    printf "  - name: GalleryCamera\n    tag: MainCamera\n"
    printf "    position: [%.3f, %.3f, %.3f]\n    rotation: [%.2f, %.1f, 0]\n", x, y, z, pitch, yaw
    printf "    components:\n      - type: Camera\n        fieldOfView: 32\n        nearClipPlane: 0.05\n"
    printf "        farClipPlane: 60\n        backgroundColor: [0.72, 0.86, 0.96, 1]\n"
    printf "  - name: Sun\n    rotation: [50, -30, 0]\n    components:\n      - type: Light\n"
    printf "        color: [1, 0.96, 0.9]\n        intensity: 1.1\n"
    printf "  - name: Lawn\n    scale: [2, 1, 2]\n    components:\n      - type: MeshRenderer\n"
    printf "        mesh: plane\n        materials:\n          - color: [0.62, 0.82, 0.5, 1]\n"
    printf "  - name: Model\n    template: %s\n", template
  }' > "$root/scenes/Gallery$1.yaml"
}
shots=""
for spec in Girl:characters/Girl:1.1 Mother:characters/Mother:1.65 Wolf:characters/Wolf:1.3 \
            GrandMother:characters/GrandMother:1.45 Hunter:characters/Hunter:1.8 \
            Cottage:puzzlebox/Cottage:0.13; do
  name=${spec%%:*}; rest=${spec#*:}; template=${rest%%:*}; height=${rest#*:}
  gallery "${name}Front" "$template" "$height" 0
  gallery "${name}ThreeQuarter" "$template" "$height" -35
  shots="$shots Gallery${name}Front Gallery${name}ThreeQuarter"
done

# A story scene's diorama placed as a child places it: the phone held over the table until the
# ring shows there, a tap on the ring, a moment to settle.
placing=$root/placing.txt
printf 'frames 2\naim 45 0 0 -0.2 0.55\nwait 3\ntap-at 640 360\nwait 1.5\nexpect timescale 1\n' >"$placing"

shoot() {  # shoot SCENE FILE [LANGUAGE [SCRIPT]]
  data=$(mktemp -d)
  if REDHOOD_CONTENT=$root MESA_SHADER_CACHE_DISABLE=true "$game" --headless --frames 90 --seed 1 \
       --data-dir "$data" --development --scene "$1" ${3:+--language "$3"} ${4:+--script "$4"} \
       --width 1280 --height 720 --screenshot "$out/$2.png" >"$out/.log" 2>&1; then
    echo "pictures: $out/$2.png"
  else
    echo "pictures: $1 failed:" >&2
    tail -5 "$out/.log" >&2
  fi
  rm -rf "$data"
}
for scene in $shots; do shoot "$scene" "${scene#Gallery}"; done
for file in "$here"/content/scenes/*.yaml; do
  scene=$(basename "$file" .yaml)
  shoot "$scene" "$scene-English" English
  shoot "$scene" "$scene-Bulgarian" Bulgarian
  if grep -q "template: ar/ARFoundationSetup" "$file"; then
    shoot "$scene" "$scene-English-placed" English "$placing"
    shoot "$scene" "$scene-Bulgarian-placed" Bulgarian "$placing"
  fi
done
rm -rf "$root" "$out/.log"
