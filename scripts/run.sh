#!/usr/bin/env bash
# Installs what is missing, builds Klipvane and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target Klipvane
exec ./build/Klipvane "$@"
