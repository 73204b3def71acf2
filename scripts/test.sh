#!/usr/bin/env bash
# Installs what is missing, builds Tarnwick and its tests with AddressSanitizer
# and UndefinedBehaviorSanitizer, and runs every test. Window and accessibility
# tests run inside a virtual X display with a private D-Bus session, so no
# desktop is needed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_TESTS=ON -DTARNWICK_SANITIZE=ON >/dev/null
cmake --build build-test -j"$(nproc)"
# The Windows build: core and platform tests under Wine (see docs/windows.md).
scripts/windows/test.sh
exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" dbus-run-session -- \
  ctest --test-dir build-test --output-on-failure -j"$(nproc)" "$@"
