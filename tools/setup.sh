#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Safe to run twice: it asks apt only for what is missing.
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build ccache pkg-config git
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
  qtbase5-private-dev  # widget tests inject input the way the window system delivers it
)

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
