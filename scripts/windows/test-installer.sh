#!/usr/bin/env bash
# Tests the Windows installer under Wine, in a fresh prefix: builds
# TarnwickSetup-{version}.exe and one of the next version from the program
# folder (build-installer.sh), then
#   1. installs silently and checks the files (tarnwick-cli.exe also by its
#      --version), the uninstall key in both
#      registry views and its InstallLocation;
#   2. runs the installed copy's self-test (exit 1 accepted only after the
#      trace line "Self-test returned 1.", as Wine has no MSAA annotation);
#   3. updates the installed program through its own hand-off: a local HTTPS
#      update server (in namespaces of its own, sandbox.sh) offers the next
#      version; the program, driven by keys, checks, downloads, verifies and
#      starts the setup and ends; the setup installs and starts it again;
#   4. uninstalls: folder and key gone;
#   5. installs a portable copy: marker, no uninstaller, no key.
#
#   test-installer.sh [PROGRAM_DIR]     (default build-windows/src)
#
# Each stage prints its time. The work folder is kept on failure.
set -euo pipefail
source "$(dirname "$0")/common.sh"

UNINSTALL_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\{8721AF39-4F6E-465D-86C4-8BAE74C704DA}_is1'
UPDATE_HOST=auphonic.com

stage_started=$SECONDS
stage_done() {
  windows_log "installer test: $1 took $((SECONDS - stage_started)) s"
  stage_started=$SECONDS
}
fail() {
  windows_log "installer test FAILED: $*"
  exit 1
}

if [[ "${TARNWICK_INSTALLER_TEST_WORK:-}" == "" ]]; then
  program_dir="$(realpath "${1:-$REPO_ROOT/build-windows/src}")"
  version="$(sed -n 's/^project(Tarnwick VERSION \([0-9.]*\) .*/\1/p' "$REPO_ROOT/CMakeLists.txt")"
  next_version="${version%.*}.$((${version##*.} + 1))"
  work="$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-installer-test.XXXXXX")"
  "$REPO_ROOT/scripts/windows/build-installer.sh" --program-dir "$program_dir" --version "$version" \
    --output-dir "$work/setup" >/dev/null
  "$REPO_ROOT/scripts/windows/build-installer.sh" --program-dir "$program_dir" --version "$next_version" \
    --output-dir "$work/update" >/dev/null
  stage_done "building both setups ($version, $next_version)"

  # The update server: a test CA and a certificate for the update host.
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Tarnwick test CA" \
    -keyout "$work/ca.key" -out "$work/ca.pem" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=$UPDATE_HOST" -keyout "$work/server.key" \
    -out "$work/server.csr" 2>/dev/null
  openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" -CAcreateserial \
    -days 2 -out "$work/server.pem" \
    -extfile <(printf 'subjectAltName=DNS:%s,DNS:www.%s\nextendedKeyUsage=serverAuth\n' "$UPDATE_HOST" "$UPDATE_HOST") \
    2>/dev/null
  mkdir -p "$work/site/TarnwickUpdates"
  update_setup="$work/update/TarnwickSetup-$next_version.exe"
  cp "$update_setup" "$work/site/TarnwickUpdates/"
  cat >"$work/site/TarnwickUpdates/updates.json" <<EOF
{"product": "Tarnwick", "schema": 1, "version": "$next_version",
 "message": "A test release made by the installer test.",
 "installer": {"url": "https://$UPDATE_HOST/TarnwickUpdates/TarnwickSetup-$next_version.exe",
               "sha256": "$(sha256sum "$update_setup" | cut -d' ' -f1)", "size": $(stat -c %s "$update_setup")}}
EOF
  wine32="$("$REPO_ROOT/scripts/windows/wine32.sh")"
  run_sandboxed "installer test" "$work" "$work/ca.pem" "$UPDATE_HOST" \
    TARNWICK_INSTALLER_TEST_WORK="$work" TARNWICK_PROGRAM_DIR="$program_dir" TARNWICK_VERSION="$version" \
    TARNWICK_NEXT_VERSION="$next_version" TARNWICK_WINE32="$wine32"
fi

# ---- inside the namespaces and the virtual display ----
work="$TARNWICK_INSTALLER_TEST_WORK"
program_dir="$TARNWICK_PROGRAM_DIR"
version="$TARNWICK_VERSION"
next_version="$TARNWICK_NEXT_VERSION"
wine="$TARNWICK_WINE32"
export WINEDLLPATH=/usr/lib/i386-linux-gnu/wine
export WINEPREFIX="$work/prefix"
wineserver=/usr/lib/wine/wineserver64
setup="$work/setup/TarnwickSetup-$version.exe"

server_pid=""
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null || true
}
trap cleanup EXIT

unix_user="$(id -un)"
drive_c="$WINEPREFIX/drive_c"
app_dir="$drive_c/users/$unix_user/AppData/Local/Programs/Tarnwick"
app_dir_windows="C:\\users\\$unix_user\\AppData\\Local\\Programs\\Tarnwick"

# Prints a value of the uninstall key in one registry view (32 or 64), or
# nothing when the key or value is missing.
registry_value() {
  "$wine" reg query "$UNINSTALL_KEY" /v "$1" "/reg:$2" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$1 *REG_SZ *//p"
}
running_programs() { pgrep -f 'Tarnwick\.exe' || true; }

# 1. Silent install into the fresh prefix.
"$wine" wineboot --init >/dev/null 2>&1
"$wineserver" -w
stage_done "making a fresh Wine prefix"
"$wine" "$setup" /VERYSILENT /SUPPRESSMSGBOXES /NORESTART /SP- "/LOG=Z:${work//\//\\}\\install.log" ||
  fail "the setup exited with $?"
"$wineserver" -w
stage_done "the silent install"
for file in Tarnwick.exe tarnwick-cli.exe UserGuide.html; do
  cmp -s "$program_dir/$file" "$app_dir/$file" || fail "$file is not installed as built in $app_dir"
done
cli_version="$("$wine" "$app_dir/tarnwick-cli.exe" --version | tr -d '\r')" || fail "the installed tarnwick-cli.exe --version exited with $?"
[[ "$cli_version" == "tarnwick-cli $version" ]] || fail "the installed tarnwick-cli.exe says \"$cli_version\", not \"tarnwick-cli $version\""
[[ -f "$app_dir/unins000.exe" && -f "$app_dir/unins000.dat" ]] || fail "no uninstaller in $app_dir"
for view in 32 64; do
  location="$(registry_value InstallLocation "$view")"
  [[ "$location" == "$app_dir_windows\\" ]] ||
    fail "InstallLocation in the $view-bit view is \"$location\", not \"$app_dir_windows\\\""
  shown="$(registry_value DisplayVersion "$view")"
  [[ "$shown" == "$version" ]] || fail "DisplayVersion in the $view-bit view is \"$shown\", not $version"
done
windows_log "installed: files, uninstaller, uninstall key and InstallLocation \"$app_dir_windows\\\" (both views)"

# 2. The installed copy's self-test.
log="$work/self-test.log"
status=0
TARNWICK_SELF_TEST_LOG="Z:${log//\//\\}" "$wine" "$app_dir/Tarnwick.exe" --self-test || status=$?
"$wineserver" -w
if ((status != 0)) && ! { ((status == 1)) && grep -qx "Self-test returned 1." "$log.trace" 2>/dev/null; }; then
  [[ -f "$log.trace" ]] && sed 's/^/  trace: /' "$log.trace" >&2
  fail "the installed Tarnwick.exe --self-test exited with $status"
fi
stage_done "the installed copy's self-test (exit code $status)"

# 3. The update hand-off, driven by keys: Help, "Check for updates", then
# "Download and install", the offer's default button.
python3 "$REPO_ROOT/scripts/windows/https_folder.py" "$work/site" 443 "$work/server.pem" "$work/server.key" \
  2>"$work/update-server.log" &
server_pid=$!
wait_until 10 "the update server did not start" grep -q serving "$work/update-server.log"
"$wine" "$app_dir/Tarnwick.exe" >"$work/program.log" 2>&1 &
main_window() { xdotool search --onlyvisible --name '^Tarnwick' >/dev/null 2>&1; }
wait_until 90 "the installed program showed no main window" main_window
first_program="$(running_programs)"
sleep 3
xdotool key --clearmodifiers alt+h
sleep 1
xdotool key d
wait_until 60 "the program did not ask for the update list" grep -q "GET /TarnwickUpdates/updates.json" "$work/update-server.log"
# The check's progress window closes as soon as the list is read; the offer
# that follows has the same title, with "Download and install" focused.
# (Without a window manager X reports no focus window; Wine keeps its own.)
offer() { xdotool search --onlyvisible --name '^Tarnwick update$' >/dev/null 2>&1; }
sleep 3
wait_until 30 "no update offer appeared" offer
sleep 2
xdotool key Return
wait_until 120 "the program did not download the setup" grep -q "GET /TarnwickUpdates/TarnwickSetup-$next_version.exe" "$work/update-server.log"
updated() { [[ "$(registry_value DisplayVersion 64)" == "$next_version" ]]; }
wait_until 180 "the update setup did not register version $next_version" updated
restarted() { local now; now="$(running_programs)"; [[ -n "$now" && "$now" != "$first_program" ]]; }
wait_until 60 "the updated program was not started again" restarted
cmp -s "$program_dir/Tarnwick.exe" "$app_dir/Tarnwick.exe" || fail "the update left another Tarnwick.exe"
windows_log "updated to $next_version through the program's own hand-off; the program runs again"
"$wineserver" -k
"$wineserver" -w
kill "$server_pid" 2>/dev/null || true
server_pid=""
stage_done "the update hand-off"

# 4. The uninstaller.
"$wine" "$app_dir/unins000.exe" /VERYSILENT /SUPPRESSMSGBOXES /NORESTART || fail "the uninstaller exited with $?"
"$wineserver" -w
removed() { [[ ! -e "$app_dir/Tarnwick.exe" && ! -e "$app_dir/tarnwick-cli.exe" && -z "$(registry_value InstallLocation 32)" && -z "$(registry_value InstallLocation 64)" ]]; }
wait_until 60 "the uninstaller left the program or its key" removed
[[ ! -d "$app_dir" ]] || fail "the uninstaller left $app_dir: $(ls -A "$app_dir")"
stage_done "the uninstaller"

# 5. A portable copy: the marker, no uninstaller, nothing registered.
portable_dir="$drive_c/Tarnwick Portable"
"$wine" "$setup" /VERYSILENT /SUPPRESSMSGBOXES /NORESTART /SP- /PORTABLE=1 "/DIR=C:\\Tarnwick Portable" ||
  fail "the portable setup exited with $?"
"$wineserver" -w
for file in Tarnwick.exe tarnwick-cli.exe; do
  cmp -s "$program_dir/$file" "$portable_dir/$file" || fail "no $file in $portable_dir"
done
[[ -f "$portable_dir/portable.flag" ]] || fail "no portable.flag in $portable_dir"
[[ ! -e "$portable_dir/unins000.exe" ]] || fail "the portable copy has an uninstaller"
for view in 32 64; do
  [[ -z "$(registry_value InstallLocation "$view")" ]] || fail "the portable copy is registered ($view-bit view)"
done
stage_done "the portable copy"
