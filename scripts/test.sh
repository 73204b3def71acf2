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

# The Windows step (core and platform tests under Wine, docs/windows.md) needs
# neither the other builds nor a display, so it starts now and shares the
# processor with the test build; on a cold machine it ends before the tests
# do (docs/ci-time.md). Its output is shown at the end. It runs in a session
# of its own, so that a failed build can end it with its compilers.
windows_log=build-test/windows-step.log
mkdir -p build-test
setsid scripts/windows/test.sh >"$windows_log" 2>&1 &
windows_step=$!
trap 'kill -- -"$windows_step" 2>/dev/null || true' EXIT

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_TESTS=ON -DTARNWICK_SANITIZE=ON \
  -DTARNWICK_RELEASE_BUILD="$PWD/build-release" >/dev/null
cmake --build build-test -j"$(nproc)"
stage_done "the test build"

status=0
scripts/release-build.sh build-release || status=$?
stage_done "the Release build"
ctest_log=build-test/ctest-output.log
rm -f "$ctest_log"
if ((status == 0)); then
  xvfb-run -a -s "-screen 0 1024x768x24 -noreset" dbus-run-session -- \
    ctest --test-dir build-test --output-on-failure -j"$(nproc)" "$@" 2>&1 | tee "$ctest_log" || status=$?
  stage_done "the tests"
fi

windows_status=0
wait "$windows_step" || windows_status=$?
cat "$windows_log"
stage_done "waiting for the Windows step"
echo "[test.sh] the Windows step ended with exit code $windows_status" >&2
# CTest's summary again, last, where a reader of the run looks for it.
if [[ -f "$ctest_log" ]]; then sed -n '/tests passed, /,$p' "$ctest_log"; fi
((status != 0)) && exit "$status"
exit "$windows_status"
