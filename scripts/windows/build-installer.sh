#!/usr/bin/env bash
# Builds the installer TarnwickSetup-{version}.exe from tarnwick.iss with the
# real Inno Setup compiler (ISCC.exe, 32-bit, from the npm package
# "innosetup") under Wine, through wine32.sh. Prints the setup's path.
#
#   build-installer.sh [--program-dir DIR] [--version X.Y.Z] [--output-dir DIR]
#
# DIR defaults to build-windows/src (Tarnwick.exe and UserGuide.html as
# build.sh makes them), the version to the project's, the output folder to
# build-windows/installer.
set -euo pipefail
source "$(dirname "$0")/common.sh"

INNO_SETUP_VERSION=6.4.1
program_dir="$REPO_ROOT/build-windows/src"
version="$(sed -n 's/^project(Tarnwick VERSION \([0-9.]*\) .*/\1/p' "$REPO_ROOT/CMakeLists.txt")"
output_dir="$REPO_ROOT/build-windows/installer"
while (($#)); do
  case "$1" in
    --program-dir) program_dir="$2"; shift 2 ;;
    --version) version="$2"; shift 2 ;;
    --output-dir) output_dir="$2"; shift 2 ;;
    *) windows_log "unknown argument $1"; exit 2 ;;
  esac
done
for file in Tarnwick.exe UserGuide.html; do
  [[ -f "$program_dir/$file" ]] || { windows_log "no $file in $program_dir"; exit 1; }
done

inno="$WINDOWS_CACHE/innosetup-$INNO_SETUP_VERSION"
iscc="$inno/node_modules/innosetup/bin/ISCC.exe"
if [[ ! -f "$iscc" ]]; then
  windows_log "fetching Inno Setup $INNO_SETUP_VERSION (npm package innosetup)"
  mkdir -p "$inno"
  npm install --silent --no-save --no-audit --no-fund --ignore-scripts --prefix "$inno" \
    "innosetup@$INNO_SETUP_VERSION" >&2
fi

wine32="$("$REPO_ROOT/scripts/windows/wine32.sh")"
export WINEDLLPATH=/usr/lib/i386-linux-gnu/wine
# The compiler has a prefix of its own, apart from the ones programs run in.
export WINEPREFIX="$WINDOWS_CACHE/wineprefix-iscc"
mkdir -p "$output_dir"
windows_path() { echo "Z:${1//\//\\}"; }

started=$SECONDS
log="$output_dir/iscc.log"
status=0
(cd "$(dirname "$iscc")" && xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$wine32" ISCC.exe \
  "/DAppVersion=$version" "/DSourceDir=$(windows_path "$(realpath "$program_dir")")" \
  "/O$(windows_path "$(realpath "$output_dir")")" \
  "$(windows_path "$REPO_ROOT/scripts/windows/tarnwick.iss")") >"$log" 2>&1 || status=$?
setup="$output_dir/TarnwickSetup-$version.exe"
if ((status != 0)) || [[ ! -f "$setup" ]]; then
  cat "$log" >&2
  windows_log "ISCC failed (exit code $status)"
  exit 1
fi
# /Q prints errors and warnings only; a warning is treated as an error.
if grep -qi "warning" "$log"; then
  cat "$log" >&2
  windows_log "ISCC warned; fix tarnwick.iss"
  exit 1
fi
windows_log "built $setup ($(stat -c %s "$setup") bytes) in $((SECONDS - started)) s"
echo "$setup"
