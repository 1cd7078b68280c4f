#!/usr/bin/env bash
# Installs the Debian packages a make target needs, when any is missing.
# Usage: ensure-packages.sh run|test|fuzz|package|package-check
# As root it installs them with apt-get; otherwise it prints the exact command and stops.
set -euo pipefail

build=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-svg-dev libqt6svg6 nlohmann-json3-dev libicu-dev
       libx11-dev libxtst-dev libcurl4-openssl-dev libzip-dev libpugixml-dev libpoppler-cpp-dev
       libpocketsphinx-dev libsphinxbase-dev libpulse-dev)
# The speech recogniser's English model; espeak-ng spells names the dictionary lacks.
runtime=(xvfb xauth fonts-noto-cjk pocketsphinx-en-us espeak-ng)
# pandoc reads the RTF that Tavilo writes, as another program would.
# dbus-daemon gives the tray tests a session bus of their own.
# clang's libFuzzer and sanitizer runtimes for the fuzz programs.
fuzzing=(clang libclang-rt-dev)
# dpkg-shlibdeps for the package's dependencies, the two validators of its desktop metadata, and
# debootstrap for the clean system the package is tried in.
packaging=(dpkg-dev desktop-file-utils appstream-util)
# espeak-ng speaks the speech tests' scripts; a private PulseAudio server with a null sink
# (pulseaudio, paplay from pulseaudio-utils) is their microphone.
testing=(libgtest-dev libgmock-dev libbenchmark-dev xdotool xclip x11-utils x11-xkb-utils trayer desktop-file-utils appstream-util pandoc
         dbus-daemon pulseaudio pulseaudio-utils)

case "${1:-}" in
  run)  wanted=("${build[@]}" "${runtime[@]}") ;;
  test) wanted=("${build[@]}" "${runtime[@]}" "${testing[@]}") ;;
  fuzz) wanted=("${build[@]}" "${fuzzing[@]}") ;;
  package) wanted=("${build[@]}" "${packaging[@]}") ;;
  package-check) wanted=("${build[@]}" "${packaging[@]}" debootstrap) ;;
  *) echo "usage: $0 run|test|fuzz|package|package-check" >&2; exit 2 ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "Tavilo needs these Debian packages. Install them with:" >&2
  echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! apt-get install -y --no-install-recommends "${missing[@]}"; then
  # A fresh machine may have no package lists yet.
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
