#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over the given files, or over every
# source file of the build when none are given. On demand only; CI does not run it.
#   scripts/tidy.sh                     # the whole tree (slow)
#   scripts/tidy.sh src/app/app.cpp     # some files
# Needs a configured build folder (BUILD_DIR, default build) for compile_commands.json.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
if [ ! -f "$BUILD_DIR/compile_commands.json" ]; then
    echo "No $BUILD_DIR/compile_commands.json: configure the build first (cmake -S . -B $BUILD_DIR)." >&2
    exit 2
fi
JOBS=${JOBS:-3}
if [ "$#" -gt 0 ]; then
    exec run-clang-tidy -quiet -p "$BUILD_DIR" -j "$JOBS" "$@"
fi
exec run-clang-tidy -quiet -p "$BUILD_DIR" -j "$JOBS" '/(src|tests|runner|tools|bench)/.*\.cpp$'
