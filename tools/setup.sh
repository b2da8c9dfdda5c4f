#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Safe to run twice: it asks apt only for what is missing.
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build ccache pkg-config git lld
  qtbase5-dev qtbase5-dev-tools qttools5-dev qttools5-dev-tools qt5-assistant
  qtmultimedia5-dev libqt5multimedia5-plugins libqt5svg5-dev libqt5charts5-dev
  qtscript5-dev libqt5xmlpatterns5-dev qttranslations5-l10n
  libgtest-dev libgmock-dev googletest libbenchmark-dev libfftw3-dev
  xvfb xauth
  sox libsox-fmt-all lame libmp3lame0 libmp3lame-dev
  ffmpeg libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  libfluidsynth-dev fluidsynth fluid-soundfont-gm
  libxml2-utils musescore3
  pulseaudio pulseaudio-utils
  poppler-utils fonts-dejavu-core
  qtbase5-private-dev  # widget tests inject input the way the window system delivers it
)
# The music font comes from npm; Debian's npm only where none is installed.
command -v npm >/dev/null 2>&1 || PKGS+=(npm)

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "setup: all packages present"
fi

# The music font Bravura (SMuFL, OFL) from the npm registry, installed once into
# npm's global folder, where the build looks for bravura.otf and metadata.json.
# Only its files are wanted: no package script runs.
BRAVURA_PKG="@vexflow-fonts/bravura@1.0.2"
BRAVURA_DIR="$(npm root -g)/@vexflow-fonts/bravura"
if [ -f "$BRAVURA_DIR/bravura.otf" ] && [ -f "$BRAVURA_DIR/metadata.json" ]; then
  echo "setup: music font present"
else
  echo "setup: installing the music font $BRAVURA_PKG"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO npm install -g --no-fund --no-audit --ignore-scripts "$BRAVURA_PKG"
fi
