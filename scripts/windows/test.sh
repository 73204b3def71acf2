#!/usr/bin/env bash
# The Windows step of the test command: the core and platform tests under
# Wine always; the program's self-test under Wine only when a wxWidgets build
# for Windows is already in the cache (scripts/windows/build-wx.sh makes one),
# since building it would take longer than the rest of the test command.
set -euo pipefail
source "$(dirname "$0")/common.sh"

"$REPO_ROOT/scripts/windows/test-core.sh"
if [[ -x "$WINDOWS_CACHE/wx/bin/wx-config" ]]; then
  "$REPO_ROOT/scripts/windows/build.sh" --test
else
  windows_log "Skipping Tarnwick.exe and its self-test under Wine: no wxWidgets build for Windows in $WINDOWS_CACHE (scripts/windows/build-wx.sh makes one)."
fi
