#!/usr/bin/env bash
# Runs a command (as root) in mount and network namespaces of its own, so
# that a Windows program under Wine can talk HTTPS to local servers by their
# real names while the machine's hosts file, CA store and port 443 stay
# untouched: only the loopback interface is up, each HOST resolves to
# 127.0.0.1, and the system CA bundle (which Wine's crypt32, and so Schannel,
# reads its trusted roots from) also holds CA_FILE, through bind mounts that
# end with the namespace. Its own process namespace shows only its processes.
#
#   sandbox.sh CA_FILE HOST... -- COMMAND [ARGUMENT...]
set -euo pipefail
if [[ "${TARNWICK_SANDBOXED:-}" != 1 ]]; then
  exec unshare --mount --net --pid --fork --mount-proc --propagation private env TARNWICK_SANDBOXED=1 "$0" "$@"
fi
ca_file="$1"
shift
hosts=()
while (($#)) && [[ "$1" != -- ]]; do hosts+=("$1"); shift; done
[[ "${1:-}" == -- ]] || { echo "usage: sandbox.sh CA_FILE HOST... -- COMMAND..." >&2; exit 2; }
shift

ip link set lo up
state="$(mktemp -d)"
trap 'umount /etc/hosts "$bundle" 2>/dev/null || true; rm -rf "$state"' EXIT
printf '127.0.0.1 localhost %s\n::1 localhost\n' "${hosts[*]}" >"$state/hosts"
mount --bind "$state/hosts" /etc/hosts
bundle="$(realpath /etc/ssl/certs/ca-certificates.crt)"
cat "$bundle" "$ca_file" >"$state/ca-certificates.crt"
mount --bind "$state/ca-certificates.crt" "$bundle"
"$@"
