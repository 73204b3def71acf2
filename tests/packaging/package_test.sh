#!/usr/bin/env bash
# Builds the Debian package as a release is built (Release, Debian's hardening
# flags, stripped), checks what it holds and what Debian's tools say of it,
# then unpacks it into a scratch root and runs the installed program's
# self-test there. Runs inside the test command's Xvfb and D-Bus session.
#
# Usage: package_test.sh SOURCE_DIR WORK_DIR [RELEASE_BUILD]
# RELEASE_BUILD is a tree that scripts/release-build.sh built (the test
# command's build-release); without it the test makes its own in WORK_DIR.
set -euo pipefail

source_dir=$(realpath "$1")
work=$(realpath -m "$2")
build=$(realpath -m "${3:-$work/release}")
out=$work/out
# Beside the release build, not inside it: inside its build tree the program
# would count as a development run.
root=$work/root
runs=$work/runs

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
step() { echo "== $*"; }

if [[ -z "${3:-}" ]]; then
  step "Release build in $build"
  started=$SECONDS
  "$source_dir/scripts/release-build.sh" "$build"
  echo "Release build took $((SECONDS - started)) s"
else
  step "the Release build in $build"
  [[ -x "$build/src/tarnwick" ]] || fail "no program in $build: run scripts/release-build.sh $build first"
fi

step "cpack -G DEB"
rm -rf "$out" "$root" "$runs"
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$out/tarnwick_${version}_$(dpkg --print-architecture).deb"
[[ -f "$deb" ]] || fail "no package $deb; found: $(ls "$out")"

step "dpkg-deb --info"
dpkg-deb --info "$deb"
field() { dpkg-deb --field "$deb" "$1"; }
[[ "$(field Package)" == tarnwick ]] || fail "package name"
[[ "$(field Version)" == "$version" ]] || fail "package version $(field Version), project $version"
[[ "$(field Section)" == sound ]] || fail "section"
depends=$(field Depends)
# From dpkg-shlibdeps: the libraries the program links, with their versions.
for library in 'libc6 (>=' 'libwxgtk3.2-1 (>=' 'libgtk-3-0 (>=' 'libcurl4 (>=' 'libssl3 (>=' 'libsecret-1-0 (>='; do
  [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
for package in ca-certificates xdg-utils; do
  [[ "$depends" == *"$package"* ]] || fail "Depends lacks $package"
done

step "dpkg-deb --contents"
contents=$(dpkg-deb --contents "$deb")
echo "$contents"
for entry in \
  '-rwxr-xr-x root/root .* ./usr/bin/tarnwick$' \
  '-rwxr-xr-x root/root .* ./usr/bin/tarnwick-cli$' \
  ' ./usr/share/man/man1/tarnwick-cli.1.gz$' \
  ' ./usr/share/bash-completion/completions/tarnwick-cli$' \
  ' ./usr/share/doc/tarnwick/UserGuide.html$' \
  ' ./usr/share/doc/tarnwick/copyright$' \
  ' ./usr/share/doc/tarnwick/changelog.gz$' \
  ' ./usr/share/man/man1/tarnwick.1.gz$' \
  ' ./usr/share/applications/tarnwick.desktop$' \
  ' ./usr/share/icons/hicolor/scalable/apps/tarnwick.svg$' \
  ' ./usr/share/icons/hicolor/48x48/apps/tarnwick.png$' \
  ' ./usr/share/icons/hicolor/256x256/apps/tarnwick.png$' \
  ' ./usr/share/metainfo/com.auphonic.tarnwick.metainfo.xml$'; do
  grep -q -e "$entry" <<<"$contents" || fail "the package lacks $entry"
done
if grep -v '^[-d]rw[-x]r-[-x]r-[-x] root/root ' <<<"$contents"; then fail "entries not owned by root or not 644/755"; fi
dpkg-deb -x "$deb" "$root"

step "stripped, with its version record"
sections=$(readelf -S -W "$root/usr/bin/tarnwick")
grep -q ' \.tarnwick_version ' <<<"$sections" || fail "stripping removed the version record"
if grep -q -e ' \.symtab ' -e ' \.debug_' <<<"$sections"; then fail "the program is not stripped"; fi

step "tarnwick-cli: stripped, without the toolkit, its help, manual page and completion"
cli="$root/usr/bin/tarnwick-cli"
if readelf -S -W "$cli" | grep -q -e ' \.symtab ' -e ' \.debug_'; then fail "tarnwick-cli is not stripped"; fi
if readelf -d "$cli" | grep -q -i -e 'wx_' -e 'gtk'; then fail "tarnwick-cli links the toolkit"; fi
help=$(env HOME="$runs/cli-home" "$cli" produce --help) || fail "tarnwick-cli produce --help failed"
grep -q '^Usage: tarnwick-cli produce' <<<"$help" || fail "tarnwick-cli produce --help: $help"
code=0
env HOME="$runs/cli-home" "$cli" produce >/dev/null 2>&1 || code=$?
[[ "$code" == 2 ]] || fail "tarnwick-cli produce without a file returned $code, not 2"
zcat "$root/usr/share/man/man1/tarnwick-cli.1.gz" | grep -q '^\.SH EXIT STATUS' || fail "the manual page lacks its exit codes"
completion=$(bash -c 'source "$1"; COMP_WORDS=(tarnwick-cli pro); COMP_CWORD=1; _tarnwick_cli; echo "${COMPREPLY[*]}"' \
  sh "$root/usr/share/bash-completion/completions/tarnwick-cli")
[[ "$completion" == "produce" ]] || fail "completion of 'tarnwick-cli pro' gave '$completion'"
echo "tarnwick-cli: help, exit code 2, manual page and completion as expected"

step "appstreamcli validate --no-net"
metainfo="$root/usr/share/metainfo/com.auphonic.tarnwick.metainfo.xml"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the AppStream data does not name release $version"
report=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) || fail "appstreamcli: $report"
echo "$report"
if grep -E '^[EWIP]:' <<<"$report"; then fail "appstreamcli has remarks"; fi
report=$(appstreamcli validate-tree --no-net --pedantic "$root" 2>&1) || fail "appstreamcli validate-tree: $report"
echo "$report"
if grep -E '^[EW]:' <<<"$report"; then fail "appstreamcli validate-tree has remarks"; fi

step "desktop-file-validate"
report=$(desktop-file-validate "$root/usr/share/applications/tarnwick.desktop" 2>&1) || fail "desktop-file-validate: $report"
[[ -z "$report" ]] || fail "desktop-file-validate: $report"
echo "no remarks"

step "lintian"
report=$(lintian --allow-root --display-info "$deb" 2>&1) || true
echo "$report"
if grep -E '^E:' <<<"$report"; then fail "lintian reports errors"; fi

# run_self_test NAME PROGRAM [VARIABLE=VALUE...]: the program's self-test with
# a home of its own; prints its exit code.
run_self_test() {
  local name=$1 program=$2
  shift 2
  local home="$runs/$name/home"
  mkdir -p "$home"
  local code=0
  env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_STATE_HOME="$home/state" \
    TARNWICK_SELF_TEST_LOG="$runs/$name/log" "$@" "$program" --self-test >"$runs/$name/output" 2>&1 || code=$?
  echo "$code"
}
diagnostic() { cat "$runs/$1/log" 2>/dev/null || true; }

step "the installed program's self-test"
installed="$root/usr/bin/tarnwick"
code=$(run_self_test installed "$installed")
cat "$runs/installed/output"
[[ "$code" == 0 ]] || fail "self-test of the installed program returned $code: $(diagnostic installed)"
trace=$(cat "$runs/installed/log.trace")
echo "$trace"
[[ "$(head -n 2 <<<"$trace")" == $'Importing application.\nRunning self-test.' ]] || fail "trace: $trace"
[[ "$(tail -n 1 <<<"$trace")" == "Self-test returned 0." ]] || fail "trace: $trace"

# Only the packaged program checks its window identity: switched off, the
# installed copy fails where the release build's own copy passes.
step "the installed program counts as packaged"
code=$(run_self_test installed-without-identity "$installed" TARNWICK_WINDOW_IDENTITY=0)
[[ "$code" == 2 ]] || fail "installed program without window identity returned $code"
grep -q '^A control identifies a different module from the application executable\.$' \
  "$runs/installed-without-identity/log" || fail "diagnostic: $(diagnostic installed-without-identity)"
code=$(run_self_test development-without-identity "$build/src/tarnwick" TARNWICK_WINDOW_IDENTITY=0)
[[ "$code" == 0 ]] || fail "the release build's own program returned $code: $(diagnostic development-without-identity)"
echo "packaged: identity checked; development run: not checked"

# The guide comes from the package's documentation folder: without it there
# the guide check fails.
step "the installed program finds its User Guide in usr/share/doc/tarnwick"
if [[ -e /usr/share/doc/tarnwick/UserGuide.html ]]; then
  echo "skipped: a Tarnwick package is installed on this machine, whose guide the program would find"
else
  guide="$root/usr/share/doc/tarnwick/UserGuide.html"
  mv "$guide" "$guide.aside"
  code=$(run_self_test installed-without-guide "$installed")
  mv "$guide.aside" "$guide"
  [[ "$code" == 1 ]] || fail "installed program without its guide returned $code"
  echo "without usr/share/doc/tarnwick/UserGuide.html the self-test returns 1"
fi

echo "package test passed: $deb"
