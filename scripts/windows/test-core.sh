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
service_program="$(build_local_service)"
windows_log "Windows tests and the local test service built in $((SECONDS - started)) s"

wine="$(wine_command)" || { windows_log "Wine is not installed"; exit 1; }
run_wine() { xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$wine" "$@"; }
mkdir -p "$(dirname "$WINEPREFIX")"

# Named, as Schannel matches the certificate's DNS names only.
service_folder="$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-core-service.XXXXXX")"
"$service_program" --folder "$service_folder" --host localhost >"$service_folder/service.log" 2>&1 &
service_pid=$!
trap 'kill "$service_pid" 2>/dev/null; wait "$service_pid" 2>/dev/null; rm -rf "$service_folder"' EXIT
service_said() { sed -n "s/^$1 //p" "$service_folder/service.log"; }
fail() {
  sed 's/^/  service: /' "$service_folder/service.log" >&2
  windows_log "$*"
  exit 1
}
wait_until 20 "the local test service did not start" grep -q "^ca_file " "$service_folder/service.log"
ca_file="$(service_said ca_file)"
export TARNWICK_TEST_SERVICE_API="$(service_said api_base)"
export TARNWICK_TEST_SERVICE_CONTROL="$(service_said control_base)"
export TARNWICK_TEST_SERVICE_CA="Z:${ca_file//\//\\}"

cd "$build/tests/windows"
run_wine ./tarnwick_windows_tests.exe --gtest_brief=1 "$@"
windows_log "Windows tests passed under Wine ($((SECONDS - started)) s in all)"
