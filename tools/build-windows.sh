#!/usr/bin/env bash
# Builds the three editions for 32-bit Windows with Debian's MinGW-w64 cross
# compilers into build-win/ (or $1): the programs with ZeimarkDef.ini and
# SUPPORT.INF in build-win/bin/, the test programs in build-win/tests/.
# SQLite comes from Debian's source package (tools/sqlite-amalgamation.sh),
# GoogleTest from the sources of libgtest-dev.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-win}
jobs=${JOBS:-2}
tools/install-deps.sh windows
tools/sqlite-amalgamation.sh "$build/deps/sqlite"
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-i686.cmake" \
  -DSTMTLINK_SQLITE_AMALGAMATION="$PWD/$build/deps/sqlite/amalgamation" "${launcher[@]}"
cmake --build "$build" -j "$jobs"
