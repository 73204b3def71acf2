#!/usr/bin/env bash
# Builds the libraries the Windows core needs, static, for x86_64 mingw-w64,
# from Debian's source packages into the cache (see common.sh), and reuses
# what is already there:
#   OpenSSL libcrypto  SHA-256, Base64, Ed25519 signatures (no libssl: TLS is Schannel's)
#   libcurl            HTTP and HTTPS only, TLS through Windows' own Schannel
# nlohmann-json and CLI11 are header-only and taken from the host's include folder.
set -euo pipefail
source "$(dirname "$0")/common.sh"
mkdir -p "$WINDOWS_PREFIX" "$WINDOWS_CACHE/build"

build_openssl() {
  [[ -f "$WINDOWS_PREFIX/lib/libcrypto.a" ]] && return
  local source build
  source="$(debian_source openssl libssl-dev)"
  build="$WINDOWS_CACHE/build/openssl"
  rm -rf "$build" && cp -a "$source" "$build"
  windows_log "building OpenSSL libcrypto"
  local started=$SECONDS
  # Only what the program calls: digests, Base64, EC (Ed25519), random bytes.
  # OpenSSL 3.0 knows no no-apps or no-docs; only libcrypto.a is built.
  (cd "$build" &&
    CC=$WINDOWS_HOST-gcc-posix AR=$WINDOWS_HOST-gcc-ar-posix RANLIB=$WINDOWS_HOST-gcc-ranlib-posix \
      RC=$WINDOWS_HOST-windres perl Configure mingw64 --prefix="$WINDOWS_PREFIX" --libdir=lib \
      no-shared no-tests no-asm no-module no-legacy no-engine no-dso \
      no-ssl no-tls no-dtls no-srtp no-ct no-ocsp no-cms no-ts no-cmp no-srp no-psk no-comp \
      no-idea no-mdc2 no-rc2 no-rc4 no-rc5 no-cast no-camellia no-seed no-whirlpool no-aria \
      no-sm2 no-sm3 no-sm4 no-bf no-des no-dsa no-dh no-md4 no-siphash no-scrypt no-ui-console \
      no-autoload-config no-async &&
    make -j"$JOBS" build_generated &&
    make -j"$JOBS" libcrypto.a) >"$WINDOWS_CACHE/build/openssl.log" 2>&1 || {
    tail -n 40 "$WINDOWS_CACHE/build/openssl.log" >&2
    windows_log "OpenSSL failed to build; the whole log is $WINDOWS_CACHE/build/openssl.log"
    exit 1
  }
  mkdir -p "$WINDOWS_PREFIX/include" "$WINDOWS_PREFIX/lib"
  cp -r "$build/include/openssl" "$WINDOWS_PREFIX/include/"
  cp "$build/libcrypto.a" "$WINDOWS_PREFIX/lib/"
  rm -rf "$build"
  windows_log "OpenSSL libcrypto built in $((SECONDS - started)) s"
}

build_curl() {
  [[ -f "$WINDOWS_PREFIX/lib/libcurl.a" ]] && return
  local source build
  source="$(debian_source curl libcurl4-openssl-dev)"
  build="$WINDOWS_CACHE/build/curl"
  rm -rf "$build"
  windows_log "building libcurl"
  local started=$SECONDS
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_TOOLCHAIN" -DCMAKE_INSTALL_PREFIX="$WINDOWS_PREFIX" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF \
    -DHTTP_ONLY=ON -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF \
    -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF \
    -DCURL_DISABLE_LDAP=ON -DENABLE_UNIX_SOCKETS=OFF -DCURL_CA_PATH=none -DCURL_CA_BUNDLE=none \
    >"$WINDOWS_CACHE/build/curl.log" 2>&1 &&
    cmake --build "$build" -j"$JOBS" >>"$WINDOWS_CACHE/build/curl.log" 2>&1 &&
    cmake --install "$build" >>"$WINDOWS_CACHE/build/curl.log" 2>&1 || {
    tail -n 40 "$WINDOWS_CACHE/build/curl.log" >&2
    windows_log "libcurl failed to build; the whole log is $WINDOWS_CACHE/build/curl.log"
    exit 1
  }
  rm -rf "$build"
  windows_log "libcurl built in $((SECONDS - started)) s"
}

# A Debian package's headers and CMake package, seen from the prefix, so that
# nothing else of the host's /usr/include reaches the Windows compiler.
link_headers() {  # include folder, CMake package folder
  mkdir -p "$WINDOWS_PREFIX/include" "$WINDOWS_PREFIX/share/cmake"
  ln -sfn "/usr/include/$1" "$WINDOWS_PREFIX/include/$1"
  rm -rf "$WINDOWS_PREFIX/share/cmake/$2"
  cp -r "/usr/share/cmake/$2" "$WINDOWS_PREFIX/share/cmake/"
}

build_openssl
build_curl
link_headers nlohmann nlohmann_json
# tarnwick-cli's argument parser (libcli11-dev).
link_headers CLI CLI11
