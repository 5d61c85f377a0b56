#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the application need.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  # Qt 6 and coroutines
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-multimedia-dev qcoro-qt6-dev libgl-dev libxkbcommon-dev
  # storage, recognition, unicode
  libsqlite3-dev libtesseract-dev libleptonica-dev tesseract-ocr tesseract-ocr-eng tesseract-ocr-chi-sim libicu-dev
  # X11
  libxcb1-dev libxcb-keysyms1-dev libxcb-ewmh-dev libxcb-randr0-dev libxcb-shape0-dev libxcb-shm0-dev libxcb-xinput-dev libx11-xcb-dev
  # keychain, calendar
  libsecret-1-dev libsecret-tools libglib2.0-dev libglib2.0-bin libical-dev gnome-keyring dbus dbus-bin dbus-x11
  # system journal
  libsystemd-dev
  # hook helper
  nlohmann-json3-dev libssl-dev
  # fonts
  libfontconfig-dev fonts-inter fonts-noto-cjk fonts-noto-color-emoji
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool xcompmgr openbox x11-utils util-linux imagemagick python3
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
