#!/usr/bin/env bash
# Installs every Debian and npm package the project needs. Safe to run again:
# it only calls apt-get / npm when something is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools
  qt6-multimedia-dev qml6-module-qtmultimedia qt6-svg-dev libqt6opengl6-dev
  qcoro-qt6-dev libsqlite3-dev libavformat-dev libavcodec-dev libavutil-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  ffmpeg dbus dbus-x11 xvfb xauth x11-utils curl
  fonts-material-design-icons-iconfont fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji
  qt6-image-formats-plugins clang-format clang-tidy
)

missing=()
for pkg in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm: Debian's package unless the machine already has Node.js with npm of its own.
if ! command -v npm >/dev/null 2>&1; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends nodejs npm
fi

# The Sora typeface ships as TTF faces from npm (the Debian OTF build reports wrong weights to Qt).
if [ ! -f third_party/node_modules/@expo-google-fonts/sora/package.json ]; then
  mkdir -p third_party
  (cd third_party && npm install --no-audit --no-fund --silent)
fi
