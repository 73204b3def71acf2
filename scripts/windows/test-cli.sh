#!/usr/bin/env bash
# tarnwick-cli.exe under Wine, in a fresh Wine prefix, against the local test
# service (the Linux one the tests use, on 127.0.0.1, trusted through its CA
# file): "--help"; "key set" from a pipe (stored protected, never in plain
# text); "produce" of "Café Ωmega.wav" in a folder with a non-ASCII name, with
# a preset named and an outputs folder given, which must exit with 0, print
# the saved file, and have sent the key, preset, title and upload the service
# saw; an unknown preset must exit with 2; Ctrl+C (SIGINT, which Wine hands
# to the console control handler) during a slow upload must end with 130,
# start nothing and leave nothing in the journal.
#
# The program is the test build's (build-windows-test, as test-core.sh makes
# it): only test builds read TARNWICK_TEST_API_BASE and TARNWICK_TEST_CA_BUNDLE.
# The work folder is kept on failure.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$REPO_ROOT"

started=$SECONDS
build="$REPO_ROOT/build-windows-test"
if [[ ! -f "$build/build.ninja" ]]; then
  "$REPO_ROOT/scripts/windows/build-deps.sh"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_TESTS=ON \
    -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_TOOLCHAIN" -DTARNWICK_WINDOWS_PREFIX="$WINDOWS_PREFIX" >/dev/null
fi
cmake --build "$build" -j"$JOBS" --target tarnwick_cli_program
program="$build/src/tarnwick-cli.exe"
service_program="$(build_local_service)"
windows_log "tarnwick-cli.exe and the local test service built in $((SECONDS - started)) s"

wine="$(wine_command)" || { windows_log "Wine is not installed"; exit 1; }
wineserver="$(wine_server_command)"
work="$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-cli-test.XXXXXX")"
export WINEPREFIX="$work/prefix"
service_pid=""
trap stop_wine_and_service EXIT

fail() {
  windows_log "tarnwick-cli.exe test FAILED: $*"
  for log in "$work"/*.out "$work"/*.err; do
    [[ -s "$log" ]] && sed "s|^|  $(basename "$log"): |" "$log" >&2
  done
  sed 's/^/  service: /' "$work/service.log" >&2 2>/dev/null || true
  windows_log "its files are in $work"
  exit 1
}
windows_path() { local path="${1//\//\\}"; echo "Z:$path"; }
# Runs tarnwick-cli.exe with the arguments; its output goes to $work/$name.out
# and .err; sets `status`.
cli() {  # name, arguments...
  local name=$1
  shift
  status=0
  "$wine" "$program" "$@" >"$work/$name.out" 2>"$work/$name.err" </dev/null || status=$?
}

"$wine" wineboot --init >/dev/null 2>&1
"$wineserver" -w
stage_started=$SECONDS

# Named, as Schannel matches the certificate's DNS names only, never its IP
# address; the service's download addresses then carry the name too.
# Uploads at 256 KB a second: the first recording takes a moment, the one
# interrupted several seconds.
"$service_program" --folder "$work/service" --host localhost --throttle 262144 >"$work/service.log" 2>&1 &
service_pid=$!
wait_until 20 "the local test service did not start" requested "^api_base https://localhost:"
api_base="$(sed -n 's/^api_base //p' "$work/service.log")"
ca_file="$(sed -n 's/^ca_file //p' "$work/service.log")"
ca_file_windows="$(windows_path "$ca_file")"
export TARNWICK_TEST_API_BASE="$api_base" TARNWICK_TEST_CA_BUNDLE="$ca_file_windows"
export TARNWICK_TEST_POLL_STEP_MS=50

cli help --help
((status == 0)) || fail "--help exited with $status"
grep -q "^Usage: tarnwick-cli" "$work/help.out" && grep -q "produce" "$work/help.out" ||
  fail "--help printed no usage naming produce"

# A key from a pipe, into the window program's protected store.
data_folder="$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)/AppData/Local/Tarnwick"
piped_key="pipe$(openssl rand -hex 14)"
status=0
echo "$piped_key" | "$wine" "$program" key set >"$work/key.out" 2>"$work/key.err" || status=$?
((status == 0)) || fail "key set from a pipe exited with $status"
[[ -s "$data_folder/protected-api-key.dat" ]] || fail "key set wrote no protected-api-key.dat in $data_folder"
grep -rq "$piped_key" "$data_folder" && fail "the API key is stored in plain text in $data_folder"
# Then a key typed on a terminal, where Wine gives the program a console:
# prompted, not echoed, and saved in place of the first (the service must see
# it below). Wine's console draws on the terminal with escape sequences and
# moves the cursor for a space; the transcript keeps the rest.
api_key="cli$(openssl rand -hex 15)"
status=0
python3 - "$wine" "$program" "$api_key" "$work/typed.out" <<'PTY' || status=$?
import os, pty, re, select, signal, sys, time
wine, program, key, transcript = sys.argv[1:]
pid, terminal = pty.fork()
if pid == 0:
    os.execv(wine, [wine, program, "key", "set"])
seen = b""
def text():
    return re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", seen).decode(errors="replace")
def read_until(done, seconds):
    global seen
    deadline = time.time() + seconds
    while not done() and time.time() < deadline:
        if select.select([terminal], [], [], 0.2)[0]:
            try:
                seen += os.read(terminal, 4096)
            except OSError:
                return
read_until(lambda: "type):" in text(), 60)
# The prompt comes before the console is read, and Wine's console drops what
# was typed before the read began (a key written at once never arrived).
time.sleep(2)
os.write(terminal, key.encode() + b"\r")
read_until(lambda: "saved." in text(), 30)
open(transcript, "w").write(text())
if "saved." not in text():
    os.kill(pid, signal.SIGKILL)
_, status = os.waitpid(pid, 0)
sys.exit(os.waitstatus_to_exitcode(status))
PTY
((status == 0)) || fail "key set on a terminal exited with $status"
grep -q "APIkey(notshownasyoutype):" "$work/typed.out" || fail "key set on a terminal asked for no key"
grep -q "APIkeysaved." "$work/typed.out" || fail "key set on a terminal did not say \"API key saved.\""
grep -q "$api_key" "$work/typed.out" && fail "the key typed on a terminal was echoed"
grep -rq "$api_key" "$data_folder" && fail "the API key is stored in plain text in $data_folder"

# One second of a 440 Hz tone, 16-bit mono at 16 kHz, where the names are not ASCII.
recordings="$work/Aufnahmen für 田中"
recording="$recordings/Café Ωmega.wav"
outputs="$work/Ausgaben für Zoë 田中"
mkdir -p "$recordings"
python3 - "$recording" <<'EOF'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as out:
    out.setnchannels(1)
    out.setsampwidth(2)
    out.setframerate(16000)
    out.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / 16000)))
                             for i in range(16000)))
EOF
cli produce produce "$(windows_path "$recording")" --preset "Podcast speech" \
  --output-folder "$(windows_path "$outputs")"
((status == 0)) || fail "produce exited with $status"
# The service prints what it received five times a second.
wait_until 10 "the service logged no download" requested "^GET /download/"

authorization="$(request_detail "^GET /api/presets.json" authorization)"
[[ "$authorization" == "Bearer $api_key" ]] || fail "the presets were not asked for with the saved key: $authorization"
created="$(request_detail "^POST /api/productions.json" body)"
[[ "$created" == *'"preset":"preset-podcast"'* ]] || fail "the production was not made with \"Podcast speech\": $created"
[[ "$created" == *'"title":"Café Ωmega"'* ]] || fail "the production's title is not \"Café Ωmega\": $created"
upload="$(request_detail "^POST /api/production/.*/upload.json" part)"
[[ "$upload" == "input_file Café Ωmega.wav $(stat -c %s "$recording")" ]] ||
  fail "the upload was not \"Café Ωmega.wav\" of $(stat -c %s "$recording") bytes: $upload"
output="$outputs/Café_Ωmega.mp3"
[[ "$(ls -A "$outputs" 2>&1)" == "Café_Ωmega.mp3" ]] || fail "the outputs folder holds not just \"Café_Ωmega.mp3\": $(ls -A "$outputs" 2>&1)"
download="$(sed -n 's/^GET \(\/download\/[^ ]*\)$/\1/p' "$work/service.log" | head -n 1)"
origin="${api_base%/api}"
curl -sSf --cacert "$ca_file" "$origin$download" -o "$work/served.mp3" 2>"$work/curl.err" ||
  fail "the service does not serve $download: $(cat "$work/curl.err")"
cmp -s "$work/served.mp3" "$output" || fail "\"Café_Ωmega.mp3\" does not hold the bytes the service sent"
# The saved file is the result on standard output, as a Windows path.
saved="$(tr -d '\r' <"$work/produce.out")"
[[ "$saved" == "$(windows_path "$output")" ]] || fail "produce printed \"$saved\", not the saved file's path"

cli unknown produce "$(windows_path "$recording")" --preset "No such preset"
((status == 2)) || fail "an unknown preset exited with $status, not 2"
grep -q "Podcast speech" "$work/unknown.err" || fail "an unknown preset did not list the presets that exist"
# Ctrl+C during an upload: the production made for it is never started.
python3 -c 'import sys; open(sys.argv[1], "wb").write(b"RIFF" + bytes(4 << 20))' "$recordings/slow.wav"
status=0
"$wine" "$program" produce "$(windows_path "$recordings/slow.wav")" --output-folder "$(windows_path "$outputs")" \
  >"$work/interrupt.out" 2>"$work/interrupt.err" </dev/null &
cli_pid=$!
wait_until 30 "the slow upload did not begin" grep -qs "^Uploading slow.wav." "$work/interrupt.err"
sleep 1
kill -INT "$cli_pid"
wait "$cli_pid" || status=$?
((status == 130)) || fail "Ctrl+C during an upload ended with $status, not 130"
grep -q "^Cancelling safely" "$work/interrupt.err" || fail "Ctrl+C was not answered with \"Cancelling safely\""
(($(grep -c "^POST /api/production/.*/start.json" "$work/service.log") == 1)) ||
  fail "a production was started after Ctrl+C"
if [[ -f "$data_folder/journal.json" ]]; then
  python3 -c 'import json, sys; sys.exit(1 if json.load(open(sys.argv[1])).get("productions") else 0)' \
    "$data_folder/journal.json" || fail "the journal keeps the production never started: $(cat "$data_folder/journal.json")"
fi
[[ "$(ls -A "$outputs")" == "Café_Ωmega.mp3" ]] || fail "Ctrl+C left files in the outputs folder: $(ls -A "$outputs")"

windows_log "tarnwick-cli.exe: --help, key set, produce, an unknown preset and Ctrl+C took $((SECONDS - stage_started)) s under Wine"

trap - EXIT
stop_wine_and_service
rm -rf "$work"
windows_log "tarnwick-cli.exe test passed ($((SECONDS - started)) s in all)"
