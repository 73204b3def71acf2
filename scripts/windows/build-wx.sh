#!/usr/bin/env bash
# Builds wxWidgets' Windows (MSW) port, static and monolithic, with mingw-w64
# from Debian's source package of the version the Linux build uses, into the
# cache (see common.sh); a finished build is reused. Prints the wx-config to use.
#
# Debian's +dfsg tarball carries no zlib, libpng, libjpeg, libtiff or expat,
# so wx is configured without them (and without the parts that need them);
# the program decodes artwork through its own image code.
set -euo pipefail
source "$(dirname "$0")/common.sh"

WX_PREFIX="$WINDOWS_CACHE/wx"
if [[ -x "$WX_PREFIX/bin/wx-config" ]]; then
  echo "$WX_PREFIX/bin/wx-config"
  exit 0
fi

source_dir="$(debian_source wxwidgets3.2 libwxgtk3.2-dev)"
build="$WINDOWS_CACHE/build/wx"
# A build that was stopped (on a loaded machine it runs for most of an hour)
# goes on where it was once configure has finished; make redoes only what is
# missing.
configured="$build/.configured-$(basename "$source_dir")"
if [[ ! -f "$configured" ]]; then
  rm -rf "$build" && mkdir -p "$build"
  windows_log "building wxWidgets (MSW) in $build; this takes a quarter of an hour on two idle cores"
else
  windows_log "going on with the wxWidgets (MSW) build in $build"
fi
started=$SECONDS
(cd "$build" &&
  { [[ -f "$configured" ]] || "$source_dir/configure" --host=$WINDOWS_HOST --build="$(gcc -dumpmachine)" --prefix="$WX_PREFIX" \
    CC=$WINDOWS_HOST-gcc-posix CXX=$WINDOWS_HOST-g++-posix AR=$WINDOWS_HOST-gcc-ar-posix \
    RANLIB=$WINDOWS_HOST-gcc-ranlib-posix WINDRES=$WINDOWS_HOST-windres \
    --disable-shared --enable-monolithic --enable-unicode --enable-accessibility --disable-debug_info \
    --without-libpng --without-libjpeg --without-libtiff --without-expat --without-zlib --without-regex \
    --without-liblzma --without-opengl --disable-svg --disable-xrc --disable-html --disable-aui \
    --disable-stc --disable-richtext --disable-propgrid --disable-ribbon --disable-webview \
    --disable-mediactrl --disable-sound --disable-tests >"$build/configure.log" 2>&1 &&
    touch "$configured"; } &&
  make -j"$JOBS" >"$build/make.log" 2>&1 &&
  make install >"$build/install.log" 2>&1) || {
  windows_log "wxWidgets build failed; see the logs in $build"
  exit 1
}
rm -rf "$build"
windows_log "wxWidgets built in $((SECONDS - started)) s"
echo "$WX_PREFIX/bin/wx-config"
