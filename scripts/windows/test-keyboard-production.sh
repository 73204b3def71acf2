#!/usr/bin/env bash
# A production made with Tarnwick.exe under Wine, driven only by keys, with
# non-ASCII folder and file names all the way: in a fresh Wine prefix, inside
# sandbox.sh's namespaces (the service's host name resolves to the local test
# service, HTTPS on port 443, whose authority the CA bundle holds there),
#   - settings.json names the outputs folder "C:\Ausgaben für Café Ωmega 田中";
#   - Control+Comma, the API key, Enter, Escape: the key is saved and the
#     presets load;
#   - Alt+P, Escape (Wine leaves the menu bar active) and Down: the preset
#     "Podcast speech";
#   - Alt+B: the file chooser, given "C:\Aufnahmen für 田中\Café Ωmega.wav";
#   - Alt+G and Enter on the upload question: the production runs;
#   - Control+Comma, Shift+Tab twice, Enter: the folder chooser, given
#     "C:\Neue Ausgaben für Zoë 田中" as the next outputs folder;
#   - Alt+U: that folder opens.
# Checked on the service: the key, the preset, the title and the upload's file
# name and size; on disk: the output, named by the service, in the outputs
# folder, with the bytes served, and no name anywhere in the prefix read
# through the wrong code page; in settings.json the folders chosen.
#
#   test-keyboard-production.sh [PROGRAM_DIR]     (default build-windows/src)
#
# The local test service is built for Linux in build-windows/local-service.
# Each stage prints its time. The work folder is kept on failure.
set -euo pipefail
source "$(dirname "$0")/common.sh"

SERVICE_HOST=auphonic.com

stage_started=$SECONDS
stage_done() {
  windows_log "keyboard production: $1 took $((SECONDS - stage_started)) s"
  stage_started=$SECONDS
}

if [[ "${TARNWICK_KEYBOARD_TEST_WORK:-}" == "" ]]; then
  program_dir="$(realpath "${1:-$REPO_ROOT/build-windows/src}")"
  [[ -f "$program_dir/Tarnwick.exe" ]] || { windows_log "no Tarnwick.exe in $program_dir (build.sh makes it)"; exit 1; }
  service_program="$(build_local_service)"
  stage_done "building the local test service"

  work="$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-keyboard-test.XXXXXX")"
  # The authority exists before the namespaces are made, so that their CA
  # bundle holds it; the service signs its certificate with it.
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj "/CN=Tarnwick keyboard test CA" -keyout "$work/ca.key" -out "$work/ca.pem" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
  run_sandboxed "keyboard production test" "$work" "$work/ca.pem" "$SERVICE_HOST" \
    TARNWICK_KEYBOARD_TEST_WORK="$work" TARNWICK_PROGRAM_DIR="$program_dir" \
    TARNWICK_SERVICE_PROGRAM="$service_program"
fi

# ---- inside the namespaces and the virtual display ----
work="$TARNWICK_KEYBOARD_TEST_WORK"
program_dir="$TARNWICK_PROGRAM_DIR"
export WINEPREFIX="$work/prefix"
wine="$(wine_command)" || { windows_log "Wine is not installed"; exit 1; }
wineserver="$(wine_server_command)"

service_pid=""
trap stop_wine_and_service EXIT

fail() {
  windows_log "keyboard production test FAILED: $*"
  windows_log "windows shown: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' '|')"
  if command -v xwd >/dev/null; then xwd -root -silent >"$work/screen.xwd" 2>/dev/null || true; fi
  sed 's/^/  service: /' "$work/service.log" >&2 2>/dev/null || true
  # Wine refuses every accessible annotation (documented); those lines hide the rest.
  grep -v 'HRESULT 0x80004001' "$work/program.log" | sed 's/^/  program: /' >&2 2>/dev/null || true
  exit 1
}
window_shown() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
window_gone() { ! window_shown "$1"; }
keys() { xdotool key --clearmodifiers "$@"; }
# Types a path into the file name field of the chooser titled $1 and presses
# Enter. The chooser shows its window before it takes keys (on a loaded
# machine for seconds, unpainted), so keys can be lost or half taken: while
# it stays open, an error box it opened for a half-typed name (the same
# title) is closed and the whole field typed again.
type_into_chooser() {
  local title=$1 path=$2 attempt deadline
  for attempt in 1 2 3; do
    sleep $((attempt * 2))
    keys Home shift+End
    xdotool type --delay 30 "$path"
    sleep 0.5
    keys Return
    deadline=$((SECONDS + 15))
    while ((SECONDS < deadline)); do
      window_gone "^$title\$" && return 0
      sleep 0.5
    done
    windows_log "\"$title\" still open after typing the path ($attempt)"
    if (($(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | wc -l) > 1)); then
      keys Return
      sleep 1
    fi
  done
  fail "the chooser \"$title\" did not take \"$path\""
}
# A value of the program's settings.json, as text.
setting() {
  python3 -c 'import json, sys; print(json.load(open(sys.argv[1], encoding="utf-8")).get(sys.argv[2], ""))' \
    "$data_folder/settings.json" "$1"
}

unix_user="$(id -un)"
drive_c="$WINEPREFIX/drive_c"
data_folder="$drive_c/users/$unix_user/AppData/Local/Tarnwick"
recordings="$drive_c/Aufnahmen für 田中"
recording="$recordings/Café Ωmega.wav"
recording_windows='C:\Aufnahmen für 田中\Café Ωmega.wav'
outputs="$drive_c/Ausgaben für Café Ωmega 田中"
outputs_windows='C:\Ausgaben für Café Ωmega 田中'
next_outputs="$drive_c/Neue Ausgaben für Zoë 田中"
next_outputs_windows='C:\Neue Ausgaben für Zoë 田中'
api_key="kb$(openssl rand -hex 15)"

"$wine" wineboot --init >/dev/null 2>&1
"$wineserver" -w
[[ -d "$drive_c/users/$unix_user" ]] || fail "wineboot made no user folder in $drive_c/users"
stage_done "making a fresh Wine prefix"

"$TARNWICK_SERVICE_PROGRAM" --port 443 --folder "$work/service" --host "$SERVICE_HOST" \
  --ca-certificate "$work/ca.pem" --ca-key "$work/ca.key" >"$work/service.log" 2>&1 &
service_pid=$!
wait_until 20 "the local test service did not start on port 443" requested "^api_base https://$SERVICE_HOST:443/api"
openssl verify -CAfile "$work/ca.pem" "$work/service/server.pem" >/dev/null ||
  fail "the service's certificate is not signed by the test authority"

# One second of a 440 Hz tone, 16-bit mono at 16 kHz.
mkdir -p "$recordings" "$data_folder"
python3 - "$recording" <<'EOF'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as out:
    out.setnchannels(1)
    out.setsampwidth(2)
    out.setframerate(16000)
    out.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / 16000)))
                             for i in range(16000)))
EOF
python3 -c 'import json, sys; json.dump({"output_folder": sys.argv[2]}, open(sys.argv[1], "w", encoding="utf-8"), ensure_ascii=False)' \
  "$data_folder/settings.json" "$outputs_windows"
grep -q "Ausgaben für Café Ωmega 田中" "$data_folder/settings.json" || fail "settings.json does not hold the outputs folder as UTF-8"

(cd "$program_dir" && exec "$wine" "$program_dir/Tarnwick.exe") >"$work/program.log" 2>&1 &
wait_until 90 "Tarnwick.exe showed no main window" window_shown '^Tarnwick$'
stage_done "starting Tarnwick.exe"

# The API key: Preferences opens on the key field; Enter saves it and the
# presets load with it; Escape closes the window.
sleep 2  # the main window takes keys only once Wine has given it the focus
keys ctrl+comma
wait_until 30 "Control+Comma opened no options window" window_shown '^Tarnwick options$'
sleep 1
xdotool type --delay 20 "$api_key"
keys Return
wait_until 30 "saving the key loaded no presets" requested "^GET /api/presets.json"
keys Escape
wait_until 30 "Escape did not close the options window" window_gone '^Tarnwick options$'
[[ -s "$data_folder/protected-api-key.dat" ]] || fail "no protected key file in $data_folder: $(ls -A "$data_folder")"
grep -rq "$api_key" "$data_folder" && fail "the API key is stored in plain text in $data_folder"
stage_done "saving the API key"

# The preset: the first entry is the program's own settings, the next the
# account's first singletrack preset, "Podcast speech". Wine makes the menu
# bar active when Alt is let go after a shortcut that the program took (its
# DefWindowProc saw Alt go down and up and nothing between), so Down would
# open the Options menu: Escape leaves the menu bar first.
keys alt+p
sleep 1
keys Escape
sleep 0.5
keys Down
sleep 1

# The recording, its full path typed into the chooser's file name field.
keys alt+b
wait_until 30 "Alt+B opened no file chooser" window_shown '^Choose audio or video file$'
type_into_chooser 'Choose audio or video file' "$recording_windows"
stage_done "choosing the preset and the recording"

# Start, and Yes to the upload question (its default button).
sleep 1
keys alt+g
wait_until 30 "Alt+G asked no upload question" window_shown '^Confirm Auphonic upload$'
sleep 2
keys Return
wait_until 30 "Enter did not answer the upload question" window_gone '^Confirm Auphonic upload$'
wait_until 60 "the program created no production" requested "^POST /api/productions.json"
wait_until 120 "the recording was not uploaded" requested "^  part input_file "
wait_until 180 "the output was not downloaded" requested "^GET /download/"
stage_done "the production"

# What the service received.
authorization="$(request_detail "^GET /api/presets.json" authorization)"
[[ "$authorization" == "Bearer $api_key" ]] || fail "the presets were not asked for with the saved key: $authorization"
created="$(request_detail "^POST /api/productions.json" body)"
[[ "$created" == *'"preset":"preset-podcast"'* ]] || fail "the production was not made with \"Podcast speech\": $created"
[[ "$created" == *'"title":"Café Ωmega"'* ]] || fail "the production's title is not \"Café Ωmega\": $created"
upload="$(request_detail "^POST /api/production/.*/upload.json" part)"
[[ "$upload" == "input_file Café Ωmega.wav $(stat -c %s "$recording")" ]] ||
  fail "the upload was not the recording \"Café Ωmega.wav\" of $(stat -c %s "$recording") bytes: $upload"

# What arrived on disk: the output the service named, in the outputs folder.
output="$outputs/Café_Ωmega.mp3"
wait_until 60 "no \"Café_Ωmega.mp3\" in \"$outputs\": $(ls -A "$outputs" 2>&1)" test -f "$output"
wait_until 30 "\"Café_Ωmega.mp3\" did not reach its 1000 bytes" test "$(stat -c %s "$output")" = 1000
mangled="$(find "$drive_c" \( -name '*Ã*' -o -name '*Î*' -o -name '*ç°*' \) -print)"
[[ -z "$mangled" ]] || fail "names read through the wrong code page: $mangled"
# The bytes served: asked again here, where curl checks the certificate the
# program was given against the test authority and the service's name.
download="$(sed -n 's/^GET \(\/download\/[^ ]*\)$/\1/p' "$work/service.log" | head -n 1)"
curl -sSf --cacert "$work/ca.pem" "https://$SERVICE_HOST$download" -o "$work/served.mp3" ||
  fail "the service does not serve $download under its name and certificate"
cmp -s "$work/served.mp3" "$output" || fail "\"Café_Ωmega.mp3\" does not hold the bytes the service sent"
# The chooser's folder, remembered as the last recording folder.
remembered="$(setting last_input_folder)"
[[ "$remembered" == "${recording_windows%\\*}" ]] ||
  fail "settings.json remembers \"$remembered\" as the last recording folder, not \"${recording_windows%\\*}\""
[[ "$(ls -A "$outputs")" == "Café_Ωmega.mp3" ]] || fail "the outputs folder holds more than the output: $(ls -A "$outputs")"
windows_log "the output \"Café_Ωmega.mp3\" arrived in \"$outputs_windows\""

stage_done "the checks"

# Another outputs folder, chosen by keys: Shift+Tab from the key field goes
# round to Close, then to "Screen reader announcements" (offered on Windows
# only), then to "Choose outputs folder". Wine's folder chooser is
# titled "Select Folder" whatever the program asks for, and takes a typed path.
# Made only now: with it in C:\ from the start, Wine's chooser for the
# recording stayed unpainted, its thread blocked, in about half of the runs.
mkdir -p "$next_outputs"
keys ctrl+comma
wait_until 30 "Control+Comma opened no options window" window_shown '^Tarnwick options$'
sleep 1
keys shift+Tab
sleep 0.5
keys shift+Tab
sleep 0.5
keys shift+Tab
sleep 0.5
keys Return
wait_until 30 "Enter on \"Choose outputs folder\" opened no folder chooser" window_shown '^Select Folder$'
type_into_chooser 'Select Folder' "$next_outputs_windows"
next_saved() { [[ "$(setting output_folder)" == "$next_outputs_windows" ]]; }
wait_until 10 "settings.json names \"$(setting output_folder)\" as the outputs folder, not \"$next_outputs_windows\"" next_saved
keys Escape
wait_until 30 "Escape did not close the options window" window_gone '^Tarnwick options$'

# Alt+U hands the folder to the shell, whose file manager (Wine's explorer)
# names its window after the folder it opened.
keys alt+u
wait_until 60 "Alt+U opened no window of \"$next_outputs_windows\"" window_shown '^Neue Ausgaben für Zoë 田中$'
mangled="$(find "$drive_c" \( -name '*Ã*' -o -name '*Î*' -o -name '*ç°*' \) -print)"
[[ -z "$mangled" ]] || fail "names read through the wrong code page: $mangled"
stage_done "choosing and opening the next outputs folder"
