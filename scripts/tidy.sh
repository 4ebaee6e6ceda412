#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over the given files or folders, or over every
# source file of src, tests, runner, tools and bench when none are given. On demand only; CI does
# not run it.
#   scripts/tidy.sh                          # the whole tree (about two CPU-hours: 40 min at JOBS=3)
#   scripts/tidy.sh src/app/app.cpp src/l10n # some files and folders
# Headers are checked through the files that include them. Needs a configured and built build
# folder (BUILD_DIR, default build): compile_commands.json and the generated sources (moc,
# translation tables) the files include.
#
# The code is C++23, which clang-tidy knows from LLVM 17 on; Debian 12's default clang-tidy (14)
# stops at "invalid value 'c++23'". So the script takes CLANG_TIDY when set, else the newest
# clang-tidy-NN on PATH of LLVM 17 or later, else installs Debian 12's clang-tidy-19 on demand
# (apt-get; as root or through sudo). It reads the compile database as it is: Debian's build uses
# GCC's libstdc++ headers and its own builtin headers, so g++'s flags need no translation.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd -P)
BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-3}
MIN_LLVM=17
PACKAGE=clang-tidy-19

if [ ! -f "$BUILD_DIR/compile_commands.json" ]; then
    echo "No $BUILD_DIR/compile_commands.json: configure the build first (cmake -S . -B $BUILD_DIR)." >&2
    exit 2
fi

llvm_major() { "$1" --version 2>/dev/null | sed -n 's/.*LLVM version \([0-9][0-9]*\).*/\1/p' | head -n 1; }

new_enough() {
    local major
    major=$(llvm_major "$1")
    [ -n "$major" ] && [ "$major" -ge "$MIN_LLVM" ]
}

find_tidy() {
    local major
    for major in $(seq 40 -1 "$MIN_LLVM"); do
        if command -v "clang-tidy-$major" >/dev/null 2>&1; then
            command -v "clang-tidy-$major"
            return 0
        fi
    done
    if command -v clang-tidy >/dev/null 2>&1 && new_enough clang-tidy; then
        command -v clang-tidy
        return 0
    fi
    return 1
}

install_tidy() {
    if ! command -v apt-get >/dev/null 2>&1; then
        echo "No clang-tidy of LLVM $MIN_LLVM or later found: install one and point CLANG_TIDY at it." >&2
        exit 2
    fi
    echo "No clang-tidy of LLVM $MIN_LLVM or later found: installing Debian's $PACKAGE." >&2
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    # An old package list may not know the package yet (it came with a Debian 12 point release).
    if ! apt-cache show "$PACKAGE" >/dev/null 2>&1; then
        "${sudo[@]}" apt-get update -qq
    fi
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=300 "$PACKAGE" >&2
}

if [ -n "${CLANG_TIDY:-}" ]; then
    TIDY=$(command -v "$CLANG_TIDY" || true)
    if [ -z "$TIDY" ] || ! new_enough "$TIDY"; then
        echo "CLANG_TIDY=$CLANG_TIDY is not a clang-tidy of LLVM $MIN_LLVM or later." >&2
        exit 2
    fi
else
    TIDY=$(find_tidy) || {
        install_tidy
        TIDY=$(find_tidy) || {
            echo "$PACKAGE did not install a usable clang-tidy." >&2
            exit 2
        }
    }
fi

# The parallel driver of the same LLVM release when there is one; any other works as well, since
# it is told which clang-tidy to run.
MAJOR=$(llvm_major "$TIDY")
RUNNER=""
for candidate in "$(dirname "$(readlink -f "$TIDY")")/run-clang-tidy" \
    "$(command -v "run-clang-tidy-$MAJOR" || true)" "$(command -v run-clang-tidy || true)"; do
    if [ -n "$candidate" ] && [ -x "$candidate" ]; then
        RUNNER=$candidate
        break
    fi
done
if [ -z "$RUNNER" ]; then
    echo "No run-clang-tidy beside $TIDY nor on PATH (Debian ships it with $PACKAGE)." >&2
    exit 2
fi

# run-clang-tidy takes regular expressions over the absolute paths of the compile database.
# Anchor them at this checkout, so the build folder's generated sources (moc output under
# build/src/...) never count as the tree's own.
escape() { printf '%s' "$1" | sed 's/[][\.*^$+?(){}|]/\\&/g'; }
patterns=()
if [ "$#" -eq 0 ]; then
    patterns+=("^$(escape "$ROOT")/(src|tests|runner|tools|bench)/.*\\.cpp\$")
else
    for arg in "$@"; do
        if [ -d "$arg" ]; then
            patterns+=("^$(escape "$(cd "$arg" && pwd -P)")/.*\\.cpp\$")
        elif [ -e "$arg" ]; then
            patterns+=("^$(escape "$(cd "$(dirname "$arg")" && pwd -P)/$(basename "$arg")")\$")
        else
            patterns+=("$arg")
        fi
    done
fi

# A file built into several targets (the tests' shared fakes) has a compile command for each, and
# clang-tidy would check it once per command: keep the first command of each file.
TIDY_DB=$BUILD_DIR/tidy
mkdir -p "$TIDY_DB"
python3 - "$BUILD_DIR/compile_commands.json" "$TIDY_DB/compile_commands.json" <<'PY'
import json, os, sys
seen, kept = set(), []
for entry in json.load(open(sys.argv[1])):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    if path not in seen:
        seen.add(path)
        kept.append(entry)
with open(sys.argv[2], "w") as out:
    json.dump(kept, out, indent=1)
PY

# Findings in headers of the tree only: .clang-tidy's own filter also matches the build folder's
# generated code (moc output included by tests, translation tables), which is not ours to fix.
HEADERS="^$(escape "$ROOT")/(src|tests|runner|tools|bench)/"

echo "Using $TIDY (LLVM $MAJOR) through $RUNNER, $JOBS jobs." >&2
# Only the findings are of interest: not the count of compiler warnings clang-tidy hid in each
# file, nor the blank lines the driver puts between files.
set +e
"$RUNNER" -quiet -clang-tidy-binary "$TIDY" -p "$TIDY_DB" -j "$JOBS" \
    -header-filter "$HEADERS" "${patterns[@]}" 2>&1 |
    grep -v -E '^([0-9]+ warnings?( and [0-9]+ errors?)? generated\.)?$'
status=${PIPESTATUS[0]}
set -e
exit "$status"
