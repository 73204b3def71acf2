#!/bin/sh
# Runs a command in a private D-Bus session whose Secret Service is a fresh
# gnome-keyring with an unlocked login keyring, all in a throw-away home
# folder, so the user's own keyring is never touched.
set -eu
home=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-keyring-XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
       XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
dbus-run-session -- sh -c '
  printf tarnwick-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  "$@"
' sh "$@"
