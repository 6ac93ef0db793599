#!/usr/bin/env bash
# Installs the Debian packages the game needs to build, test and play.
# Does nothing when they are all present; uses sudo when not run as root.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git libfmt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libbullet-dev libyaml-cpp-dev libsqlite3-dev libsndfile1-dev
  libstb-dev libglm-dev libepoxy-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  espeak-ng fonts-sil-andika librsvg2-bin
  festival festvox-us-slt-hts htsengine flite rubberband-cli sox
  fluidsynth timgm6mb-soundfont
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
run_as_root=()
if [ "$(id -u)" -ne 0 ]; then
  run_as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${run_as_root[@]}" apt-get update -q
"${run_as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
