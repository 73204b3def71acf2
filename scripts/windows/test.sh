#!/usr/bin/env bash
# The Windows step of the test command: the core and platform tests and
# tarnwick-cli.exe against the local test service under Wine always; the program's self-test under Wine only when a wxWidgets build
# for Windows is already in the cache (scripts/windows/build-wx.sh makes one),
# since building it would take longer than the rest of the test command.
#
#   --full   builds whatever is missing (wxWidgets too, cached) and also runs
#            the installer test (test-installer.sh) and a production made by
#            keys with non-ASCII names (test-keyboard-production.sh): not part
#            of the test command; run it before resolving work on the Windows
#            platform layer, the installer or paths. Each stage prints its time.
set -euo pipefail
source "$(dirname "$0")/common.sh"

full=false
[[ "${1:-}" == "--full" ]] && full=true
started=$SECONDS
stage_started=$SECONDS
stage_done() {
  $full && windows_log "--full: $1 took $((SECONDS - stage_started)) s"
  stage_started=$SECONDS
}

"$REPO_ROOT/scripts/windows/test-core.sh"
stage_done "the core and platform tests (with the libraries they need)"
"$REPO_ROOT/scripts/windows/test-cli.sh"
stage_done "tarnwick-cli.exe under Wine"
if $full; then
  "$REPO_ROOT/scripts/windows/build-wx.sh" >/dev/null
  stage_done "wxWidgets for Windows"
fi
if [[ -x "$WINDOWS_CACHE/wx/bin/wx-config" ]]; then
  # Wine's oleacc does not implement MSAA dynamic annotation, so the checks
  # that the annotations are in force fail there (exit code 1) while the rest
  # of the self-test runs; only an error or a crash (any other code) fails this
  # step. On Windows, "build.sh --test" demands 0.
  status=0
  "$REPO_ROOT/scripts/windows/build.sh" --test || status=$?
  if ((status != 0)) && ! grep -qx "Self-test returned 1." "$REPO_ROOT/build-windows/self-test.log.trace" 2>/dev/null; then
    exit 1
  fi
  ((status == 0)) || windows_log "Tarnwick.exe --self-test ran to the end under Wine; its annotation checks fail there, as Wine has no MSAA annotation."
  stage_done "Tarnwick.exe and its self-test"
else
  windows_log "Skipping Tarnwick.exe and its self-test under Wine: no wxWidgets build for Windows in $WINDOWS_CACHE (scripts/windows/build-wx.sh makes one)."
fi
if $full; then
  "$REPO_ROOT/scripts/windows/test-installer.sh" "$REPO_ROOT/build-windows/src"
  stage_done "the installer test"
  "$REPO_ROOT/scripts/windows/test-keyboard-production.sh" "$REPO_ROOT/build-windows/src"
  stage_done "the production made by keys"
  windows_log "--full passed in $((SECONDS - started)) s"
fi
