#!/usr/bin/env bash
# Installs what is missing, builds Tarnwick and its tests with AddressSanitizer
# and UndefinedBehaviorSanitizer, builds the Release tree the package test
# packages, and runs every test. Window and accessibility tests run inside a
# virtual X display with a private D-Bus session, so no desktop is needed.
# Each stage says how long it took (docs/ci-time.md keeps the measurements).
set -euo pipefail
cd "$(dirname "$0")/.."

stage_started=$SECONDS
stage_done() {
  echo "[test.sh] $1 took $((SECONDS - stage_started)) s" >&2
  stage_started=$SECONDS
}

scripts/install-deps.sh --test
stage_done "installing what is missing"
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_TESTS=ON -DTARNWICK_SANITIZE=ON \
  -DTARNWICK_RELEASE_BUILD="$PWD/build-release" >/dev/null
cmake --build build-test -j"$(nproc)"
stage_done "the test build"
scripts/release-build.sh build-release
stage_done "the Release build"
# The Windows build: core and platform tests under Wine (see docs/windows.md).
scripts/windows/test.sh
stage_done "the Windows step"
status=0
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" dbus-run-session -- \
  ctest --test-dir build-test --output-on-failure -j"$(nproc)" "$@" || status=$?
stage_done "the tests"
exit "$status"
