#!/usr/bin/env bash
# Installs the Debian packages Tarnwick needs to build (and, with --test, to run
# its tests). Packages already present are not reinstalled.
set -euo pipefail

BUILD_PACKAGES=(
  build-essential cmake pkg-config ninja-build
  libwxgtk3.2-dev libgtk-3-dev libatk1.0-dev
  libcurl4-openssl-dev nlohmann-json3-dev libssl-dev libsecret-1-dev
  libsndfile1-dev libpulse-dev libcli11-dev
  ca-certificates xdg-utils
)
TEST_PACKAGES=(
  libgtest-dev libgmock-dev googletest libcpp-httplib-dev
  xvfb xauth dbus dbus-x11 at-spi2-core python3-pyatspi python3-gi gir1.2-atspi-2.0
  gnome-keyring libsecret-tools xdotool orca speech-dispatcher openbox x11-utils openssl curl
  pulseaudio pulseaudio-utils
  dpkg-dev lintian desktop-file-utils appstream
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools
  libz-mingw-w64-dev wine64 wine
)

packages=("${BUILD_PACKAGES[@]}")
if [[ "${1:-}" == "--test" ]]; then
  packages+=("${TEST_PACKAGES[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

SUDO=""
if [[ "$(id -u)" != 0 ]]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
