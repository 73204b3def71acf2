# Shared settings of the Windows build scripts (sourced, not run).
# Third-party libraries are built once into a cache folder outside the
# checkout and reused by every later run and every checkout.

WINDOWS_HOST=x86_64-w64-mingw32
WINDOWS_CACHE="${TARNWICK_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tarnwick-windows}"
WINDOWS_PREFIX="$WINDOWS_CACHE/prefix"
WINDOWS_SOURCES="$WINDOWS_CACHE/src"
REPO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
WINDOWS_TOOLCHAIN="$REPO_ROOT/cmake/mingw-w64-x86_64.cmake"
JOBS="${JOBS:-$(nproc)}"

windows_log() { echo "[windows] $*" >&2; }

# Runs the calling script again inside sandbox.sh, with `host` (and its www
# name) answered locally and the authority `ca` trusted, under a private
# display; the variables given as VAR=value reach it. Removes `work` when the
# run passes and keeps it, saying where, when it fails; exits with the run's
# status.
run_sandboxed() {  # description work ca host VAR=value...
  local what=$1 work=$2 ca=$3 host=$4 status=0
  shift 4
  env "$@" "$REPO_ROOT/scripts/windows/sandbox.sh" "$ca" "$host" "www.$host" -- \
    xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$0" || status=$?
  if ((status == 0)); then
    rm -rf "$work"
    windows_log "$what passed"
  else
    windows_log "$what failed; its files are in $work"
  fi
  exit "$status"
}

# Runs a command until it succeeds, for at most `seconds`; then calls the
# script's own `fail` with the description.
wait_until() {  # seconds, description, command...
  local limit=$1 what=$2
  shift 2
  local deadline=$((SECONDS + limit))
  until "$@"; do
    ((SECONDS < deadline)) || fail "$what (waited $limit s)"
    sleep 0.5
  done
}

# Builds the local test service for Linux (the one the Linux tests use, as a
# program of its own) in build-windows/local-service and prints its path.
build_local_service() {
  local service_build="$REPO_ROOT/build-windows/local-service"
  if [[ ! -f "$service_build/build.ninja" ]]; then
    cmake -S "$REPO_ROOT" -B "$service_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=ON >/dev/null
  fi
  cmake --build "$service_build" -j"$JOBS" --target tarnwick_fake_auphonic_service >/dev/null
  echo "$service_build/tests/fakes/tarnwick_fake_auphonic_service"
}

as_root() {
  if [[ "$(id -u)" == 0 ]]; then "$@"; else sudo "$@"; fi
}

# apt-get source needs a deb-src index; Debian images often carry only the
# binary one, so a source entry mirroring it is added once.
enable_source_index() {
  if apt-cache showsrc dpkg >/dev/null 2>&1 && [[ -n "$(apt-cache showsrc dpkg 2>/dev/null)" ]]; then return; fi
  local list=/etc/apt/sources.list.d/tarnwick-deb-src.sources
  if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | as_root tee "$list" >/dev/null
  else
    sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list | as_root tee "${list%.sources}.list" >/dev/null
  fi
  as_root apt-get update -qq
}

# Unpacks Debian's source of `package` below $WINDOWS_SOURCES/<package> (once)
# and prints the unpacked folder. The version of the installed binary package
# `match` (the one the Linux build uses) is preferred; the index can name
# versions whose files the mirror no longer has, so each listed one is tried.
debian_source() {
  local package="$1" match="${2:-}" dir="$WINDOWS_SOURCES/$1" version
  if [[ ! -f "$dir/.unpacked" ]]; then
    enable_source_index
    local versions=()
    if [[ -n "$match" ]]; then
      versions+=("$(dpkg-query -W -f='${Version}' "$match" 2>/dev/null || true)")
    fi
    while read -r version; do versions+=("$version"); done < <(apt-cache showsrc "$package" | sed -n 's/^Version: //p')
    local fetched=""
    for version in "${versions[@]}"; do
      [[ -n "$version" ]] || continue
      rm -rf "$dir" && mkdir -p "$dir"
      if (cd "$dir" && apt-get source -qq "$package=$version" >&2 2>/dev/null); then fetched="$version"; break; fi
    done
    if [[ -z "$fetched" ]]; then windows_log "apt-get source $package failed"; return 1; fi
    windows_log "$package $fetched unpacked in $dir"
    touch "$dir/.unpacked"
  fi
  find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

# Wine, headless, in a prefix of its own inside the cache. Debian's package
# keeps wine64 out of PATH.
wine_command() {
  local candidate
  for candidate in "$(command -v wine64 || true)" /usr/lib/wine/wine64 "$(command -v wine || true)"; do
    if [[ -n "$candidate" && -x "$candidate" ]]; then echo "$candidate"; return; fi
  done
  return 1
}
# The Wine server that goes with it.
wine_server_command() {
  if [[ -x /usr/lib/wine/wineserver64 ]]; then echo /usr/lib/wine/wineserver64; else command -v wineserver; fi
}

# The tests against the local test service: it logs each request it received
# into $work/service.log, and runs as $service_pid.
requested() { grep -q -- "$1" "$work/service.log"; }
# The "  $2 ..." line of the first request whose line matches $1 (authorization,
# body or part), without its label.
request_detail() {
  awk -v request="$1" -v label="  $2 " '
    found && /^[^ ]/ { exit }
    found && index($0, label) == 1 { print substr($0, length(label) + 1); exit }
    !found && $0 ~ request { found = 1 }' "$work/service.log"
}
# On exit: Wine's programs of the prefix end, and so does the service.
stop_wine_and_service() {
  "$wineserver" -k 2>/dev/null || true
  if [[ -n "${service_pid:-}" ]]; then kill "$service_pid" 2>/dev/null || true; fi
}

export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEPREFIX="${WINEPREFIX:-$WINDOWS_CACHE/wineprefix}"
