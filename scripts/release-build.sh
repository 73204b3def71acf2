#!/usr/bin/env bash
# Configures and builds the Release tree that the Debian package is made
# from: Debian's compiler and linker hardening, no tests, no sanitizers.
# The test command builds it once and its package test packages it; a
# release is made the same way (docs/packaging.md).
#
# Usage: scripts/release-build.sh BUILD_DIR
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build=$(realpath -m "${1:?usage: release-build.sh BUILD_DIR}")

# Debian's hardening flags without -g (the package is stripped), without -O2
# (the Release configuration sets the optimisation) and without the path
# mapping, so ccache can reuse compilations across checkouts.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
release_flags() {
  dpkg-buildflags --get "$1" | tr ' ' '\n' | grep -v -e '^-g$' -e '^-O2$' -e '^-ffile-prefix-map=' | paste -sd' '
}
cxx_flags="$(release_flags CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
c_flags="$(release_flags CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
linker_flags=$(dpkg-buildflags --get LDFLAGS)

cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DTARNWICK_TESTS=OFF -DTARNWICK_SANITIZE=OFF -DTARNWICK_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS=$cxx_flags" "-DCMAKE_C_FLAGS=$c_flags" "-DCMAKE_EXE_LINKER_FLAGS=$linker_flags" >/dev/null
cmake --build "$build" -j"$(nproc)"
