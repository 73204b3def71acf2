#!/usr/bin/env bash
# Makes 32-bit Windows programs (Inno Setup's compiler and the setups and
# uninstallers it makes) run under Wine on a machine whose kernel runs no
# 32-bit code, and prints the wine64 loader to start them with.
#
# Wine 8 starts a 32-bit process through "<loader folder>/wine-preloader",
# which Debian does not ship. Here the loaders are copied into a folder of the
# cache whose wine-preloader hands the 32-bit loader to qemu's i386 user-mode
# emulator; the library and data folders are linked beside it where the
# loaders look for them. qemu 7.2 (bookworm) fails with "failed to map the
# shared user data"; the qemu-i386 binary of bookworm-backports' qemu-user
# works, so only that binary is taken from its package, through an apt state
# of the cache's own (the machine's sources stay as they are).
# Wine's i386 builtins come from wine32:i386; start the programs with
# WINEDLLPATH=/usr/lib/i386-linux-gnu/wine in the environment.
set -euo pipefail
source "$(dirname "$0")/common.sh"

root="$WINDOWS_CACHE/wine32"
loader="$root/lib/wine/wine64"
if [[ -x "$loader" && -x "$root/qemu-i386" ]] && dpkg -s wine32:i386 >/dev/null 2>&1; then
  echo "$loader"
  exit 0
fi

if ! dpkg -s wine32:i386 >/dev/null 2>&1; then
  windows_log "installing wine32:i386 (Wine's 32-bit loader and builtins)"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    as_root dpkg --add-architecture i386
  fi
  as_root apt-get update -qq
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends \
    wine32:i386 wine64 >&2
fi

if [[ ! -x "$root/qemu-i386" ]]; then
  windows_log "fetching qemu-i386 from bookworm-backports' qemu-user"
  apt_state="$root/apt"
  mkdir -p "$apt_state/sources" "$apt_state/lists/partial" "$apt_state/cache" "$apt_state/download"
  cat >"$apt_state/sources/backports.sources" <<'EOF'
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm-backports
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  apt_options=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_state/sources"
    -o Dir::State::Lists="$apt_state/lists" -o Dir::Cache="$apt_state/cache"
    -o APT::Architectures=amd64 -o APT::Sandbox::User=root)
  apt-get "${apt_options[@]}" update -qq
  (cd "$apt_state/download" && rm -f ./*.deb && apt-get "${apt_options[@]}" download -qq qemu-user/bookworm-backports)
  unpacked="$apt_state/unpacked"
  rm -rf "$unpacked" && dpkg-deb -x "$apt_state"/download/qemu-user_*.deb "$unpacked"
  install -m 755 "$unpacked/usr/bin/qemu-i386" "$root/qemu-i386.new"
  rm -rf "$unpacked" "$apt_state/download"
  mv "$root/qemu-i386.new" "$root/qemu-i386"
fi

# The loaders find ntdll.so in ../<triplet>/wine/ and the data in
# ../../share/wine/ relative to their own folder, as in /usr/lib/wine.
rm -rf "$root/lib" "$root/share"
mkdir -p "$root/lib/wine" "$root/share"
cp /usr/lib/wine/wine /usr/lib/wine/wine64 "$root/lib/wine/"
ln -s /usr/lib/wine/wineserver64 "$root/lib/wine/wineserver"
ln -s /usr/lib/x86_64-linux-gnu "$root/lib/x86_64-linux-gnu"
ln -s /usr/lib/i386-linux-gnu "$root/lib/i386-linux-gnu"
ln -s /usr/share/wine "$root/share/wine"
printf '#!/bin/sh\nWINELOADERNOEXEC=1 exec "%s" "$@"\n' "$root/qemu-i386" >"$root/lib/wine/wine-preloader"
chmod 755 "$root/lib/wine/wine-preloader"
windows_log "32-bit Windows programs run through $loader"
echo "$loader"
