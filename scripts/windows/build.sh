#!/usr/bin/env bash
# Builds the Windows program, Tarnwick.exe with its version resource, and the
# command-line program tarnwick-cli.exe beside it, with
# mingw-w64: the libraries it needs and wxWidgets' Windows port come from the
# cache (built there first when missing; wxWidgets takes a quarter of an hour).
#
#   --test   then runs "Tarnwick.exe --self-test" under Wine, headless, and
#            fails unless it exits with 0
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$REPO_ROOT"

run_test=false
[[ "${1:-}" == "--test" ]] && run_test=true

"$REPO_ROOT/scripts/windows/build-deps.sh"
wx_config="$("$REPO_ROOT/scripts/windows/build-wx.sh")"
build="$REPO_ROOT/build-windows"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_TOOLCHAIN" \
  -DTARNWICK_WINDOWS_PREFIX="$WINDOWS_PREFIX;$(dirname "$(dirname "$wx_config")")" \
  -DwxWidgets_CONFIG_EXECUTABLE="$wx_config" >/dev/null
cmake --build "$build" -j"$JOBS" --target tarnwick tarnwick_cli_program
program="$build/src/Tarnwick.exe"
windows_log "built $program and $build/src/tarnwick-cli.exe"
# UI Automation's notification functions are loaded at run time: imported, the
# program would not start where they are missing (Wine 8, Windows before 10 1709).
if x86_64-w64-mingw32-objdump -p "$program" | grep -qi "uiautomationcore"; then
  windows_log "$program imports uiautomationcore.dll; it must load those functions with GetProcAddress"
  exit 1
fi

if $run_test; then
  wine="$(wine_command)" || { windows_log "Wine is not installed"; exit 1; }
  mkdir -p "$(dirname "$WINEPREFIX")"
  log="$build/self-test.log"
  rm -f "$log" "$log.trace"
  status=0
  TARNWICK_SELF_TEST_LOG="Z:${log//\//\\}" xvfb-run -a -s "-screen 0 1024x768x24 -noreset" \
    "$wine" "$program" --self-test || status=$?
  [[ -f "$log.trace" ]] && sed 's/^/  trace: /' "$log.trace" >&2
  [[ -f "$log" ]] && sed 's/^/  diagnostic: /' "$log" >&2
  if ((status != 0)); then
    windows_log "Tarnwick.exe --self-test exited with $status under Wine"
    exit 1
  fi
  windows_log "Tarnwick.exe --self-test exited with 0 under Wine"
fi
