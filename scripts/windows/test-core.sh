#!/usr/bin/env bash
# Cross-compiles the core, the Win32 platform layer and their tests with
# mingw-w64 and runs the tests under Wine, headless. Builds the libraries they
# need into the cache first when they are missing (scripts/windows/build-deps.sh).
# Arguments are passed to the test executable (--gtest_filter=..., say).
# TARNWICK_FOREIGN_KEY_BLOB may name a Base64 key file protected by another
# Windows user, which the tests then expect to be refused (see docs/windows.md
# for why a blob from another Wine prefix does not serve).
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$REPO_ROOT"

started=$SECONDS
"$REPO_ROOT/scripts/windows/build-deps.sh"
build="$REPO_ROOT/build-windows-test"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_TESTS=ON \
  -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_TOOLCHAIN" -DTARNWICK_WINDOWS_PREFIX="$WINDOWS_PREFIX" >/dev/null
cmake --build "$build" -j"$JOBS" --target tarnwick_windows_tests
windows_log "Windows tests built in $((SECONDS - started)) s"

wine="$(wine_command)" || { windows_log "Wine is not installed"; exit 1; }
run_wine() { xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$wine" "$@"; }
mkdir -p "$(dirname "$WINEPREFIX")"

cd "$build/tests/windows"
run_wine ./tarnwick_windows_tests.exe --gtest_brief=1 "$@"
windows_log "Windows tests passed under Wine ($((SECONDS - started)) s in all)"
