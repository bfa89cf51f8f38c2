#!/bin/sh
# Installs the build into a temporary prefix and checks what lands there as a distribution
# would: the files in their places, the desktop entry and the AppStream metadata valid and
# pointing at each other, the manual pages free of formatter warnings, and the installed
# programs answering --version.
# Usage: install_test.sh CMAKE BUILD_DIR VERSION DESKTOP_ID WITH_WINDOWS(ON|OFF)
set -eu
cmake=$1
build_dir=$2
version=$3
desktop_id=$4
with_windows=$5

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Runs a validator, which must succeed and have nothing at all to say.
silent_pass() {
    if ! said=$("$@" 2>&1); then
        fail "$* failed: $said"
    elif [ -n "$said" ]; then
        fail "$* reported: $said"
    fi
}

# appstreamcli succeeds despite pedantic notes and infos; none is accepted here either.
appstream_pass() {
    if ! said=$(appstreamcli "$1" --pedantic --no-net --explain "$2" 2>&1); then
        fail "appstreamcli $1 $2 failed: $said"
    elif echo "$said" | grep -q '^[EWIP]: '; then
        fail "appstreamcli $1 $2 reported: $said"
    fi
}

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build_dir" --prefix "$prefix" >/dev/null

expected="bin/plexa-cli share/man/man1/plexa-cli.1"
if [ "$with_windows" = ON ]; then
    applications="share/applications/$desktop_id.desktop"
    metainfo="share/metainfo/$desktop_id.metainfo.xml"
    expected="$expected bin/plexa share/man/man1/plexa.1 $applications $metainfo
        share/icons/hicolor/scalable/apps/$desktop_id.svg"
fi
for file in $expected; do
    [ -f "$prefix/$file" ] || fail "not installed: $file"
done

# The version on the first line, then the licence.
answer=$("$prefix/bin/plexa-cli" --version) || fail "plexa-cli --version failed"
[ "$(echo "$answer" | head -n 1)" = "plexa-cli $version" ] || fail "plexa-cli --version said '$answer'"
echo "$answer" | grep -q "GNU GPL version 3 or later" || fail "plexa-cli --version names no licence"

# The licence the metadata and the package state, and its text beside the documentation.
copyright="share/doc/plexa/copyright"
[ -f "$prefix/$copyright" ] || fail "not installed: $copyright"
grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
    "$prefix/$copyright" || fail "$copyright is not in the machine-readable format"
grep -q "^License: GPL-3.0-or-later" "$prefix/$copyright" || fail "$copyright names no GPL-3.0-or-later"
"$prefix/bin/plexa-cli" --help | grep -q -- "--version" || fail "plexa-cli --help omits --version"

if command -v groff >/dev/null; then
    for page in "$prefix"/share/man/man1/*.1; do
        silent_pass groff -man -ww -z -K utf8 "$page"
    done
else
    echo "groff is missing: the manual pages were not checked"
fi

if [ "$with_windows" = ON ]; then
    # Without a display: the answer must come before the program needs one.
    answer=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$prefix/bin/plexa" --version) ||
        fail "plexa --version failed"
    [ "$(echo "$answer" | head -n 1)" = "plexa $version" ] || fail "plexa --version said '$answer'"
    echo "$answer" | grep -q "GNU GPL version 3 or later" || fail "plexa --version names no licence"

    silent_pass desktop-file-validate "$prefix/$applications"
    appstream_pass validate "$prefix/$metainfo"

    # The whole tree too: the metainfo's desktop entry and icon as a software centre finds them.
    appstream_pass validate-tree "$prefix"

    # What the desktop entry names must be installed.
    program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$prefix/$applications")
    [ -x "$prefix/bin/$program" ] || fail "the desktop entry runs '$program', which is not installed"
    icon=$(sed -n 's/^Icon=//p' "$prefix/$applications")
    ls "$prefix"/share/icons/hicolor/*/apps/"$icon".* >/dev/null 2>&1 ||
        fail "the desktop entry's icon '$icon' is not installed"
    grep -q "<project_license>GPL-3.0-or-later</project_license>" "$prefix/$metainfo" ||
        fail "the metainfo names no GPL-3.0-or-later project licence"
    grep -q "<metadata_license>CC0-1.0</metadata_license>" "$prefix/$metainfo" ||
        fail "the metainfo names no metadata licence"
    grep -q "<launchable type=\"desktop-id\">$desktop_id.desktop</launchable>" \
        "$prefix/$metainfo" || fail "the metainfo does not launch $desktop_id.desktop"
fi

[ "$failures" -eq 0 ]
