#!/bin/sh
# Installs the build into a temporary prefix and checks what lands there as a distribution
# would: the files in their places, the desktop entry, the file types and the AppStream
# metadata valid and pointing at each other, the manual pages free of formatter warnings, the
# installed programs answering --version and --help; then, where lintian is installed, the
# Debian package made of the build, which lintian must pass without an error or a warning.
# Usage: install_test.sh CMAKE CPACK BUILD_DIR VERSION DESKTOP_ID WITH_WINDOWS(ON|OFF)
set -eu
cmake=$1
cpack=$2
build_dir=$3
version=$4
desktop_id=$5
with_windows=$6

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

expected="bin/plexa-cli share/man/man1/plexa-cli.1.gz
    share/doc/plexa/copyright share/doc/plexa/changelog.gz"
if [ "$with_windows" = ON ]; then
    applications="share/applications/$desktop_id.desktop"
    metainfo="share/metainfo/$desktop_id.metainfo.xml"
    mime="share/mime/packages/$desktop_id.xml"
    expected="$expected bin/plexa share/man/man1/plexa.1.gz $applications $metainfo $mime
        share/icons/hicolor/scalable/apps/$desktop_id.svg"
fi
for file in $expected; do
    [ -f "$prefix/$file" ] || fail "not installed: $file"
done

# The version on the first line, then the licence.
answer=$("$prefix/bin/plexa-cli" --version) || fail "plexa-cli --version failed"
# The version on the first line, then the licence.
[ "$(echo "$answer" | head -n 1)" = "plexa-cli $version" ] || fail "plexa-cli --version said '$answer'"
echo "$answer" | grep -q "GNU GPL version 3 or later" || fail "plexa-cli --version names no licence"
grep -q "^License: GPL-3.0-or-later" "$prefix/share/doc/plexa/copyright" ||
    fail "the copyright file names no GPL-3.0-or-later"
"$prefix/bin/plexa-cli" --help | grep -q -- "--version" || fail "plexa-cli --help omits --version"

if command -v groff >/dev/null; then
    for page in "$prefix"/share/man/man1/*.1.gz; do
        if ! said=$(gzip -dc "$page" | groff -man -ww -z -K utf8 2>&1) || [ -n "$said" ]; then
            fail "groff on $page reported: $said"
        fi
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
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$prefix/bin/plexa" --help |
        grep -q -- "--open FILE" || fail "plexa --help omits --open"

    silent_pass desktop-file-validate "$prefix/$applications"
    appstream_pass validate "$prefix/$metainfo"

    # The whole tree too: the metainfo's desktop entry and icon as a software centre finds them.
    appstream_pass validate-tree "$prefix"

    # What the desktop entry names must be installed, and it must hand the program its files.
    program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$prefix/$applications")
    [ -x "$prefix/bin/$program" ] || fail "the desktop entry runs '$program', which is not installed"
    grep -qx 'Exec=plexa --open %F' "$prefix/$applications" ||
        fail "the desktop entry does not hand plexa its files"

    icon=$(sed -n 's/^Icon=//p' "$prefix/$applications")
    ls "$prefix"/share/icons/hicolor/*/apps/"$icon".* >/dev/null 2>&1 ||
        fail "the desktop entry's icon '$icon' is not installed"
    grep -q "<project_license>GPL-3.0-or-later</project_license>" "$prefix/$metainfo" ||
        fail "the metainfo names no GPL-3.0-or-later project licence"
    grep -q "<metadata_license>CC0-1.0</metadata_license>" "$prefix/$metainfo" ||
        fail "the metainfo names no metadata licence"
    grep -q "<launchable type=\"desktop-id\">$desktop_id.desktop</launchable>" \
        "$prefix/$metainfo" || fail "the metainfo does not launch $desktop_id.desktop"

    # Every type the entry offers is one the system knows or one the package defines, and the
    # package's own types build into a MIME database that finds them by name.
    if command -v update-mime-database >/dev/null; then
        # Told where the database lies, it has no note to add about the search path.
        silent_pass env XDG_DATA_DIRS="$prefix/share" update-mime-database "$prefix/share/mime"
        for type in $(sed -n 's/^MimeType=//p' "$prefix/$applications" | tr ';' ' '); do
            grep -q "type=\"$type\"" "$prefix/$mime" /usr/share/mime/packages/*.xml ||
                fail "the desktop entry offers $type, which no MIME database defines"
        done
        for glob in "application/x-plexa-set:*.plexa" "image/x-mpo:*.mpo" "image/x-jps:*.jps"; do
            grep -qF ":$glob" "$prefix/share/mime/globs2" ||
                fail "the MIME database does not find $glob"
        done
    else
        echo "update-mime-database is missing: the file types were not checked"
    fi
fi

# The package as a user or a packager builds it; informational tags may stay.
if command -v lintian >/dev/null && command -v dpkg-shlibdeps >/dev/null; then
    packages="$prefix/packages"
    if ! said=$("$cpack" -G DEB --config "$build_dir/CPackConfig.cmake" -B "$packages" 2>&1); then
        fail "cpack failed: $said"
    else
        for package in "$packages"/*.deb; do
            if ! said=$(lintian --tag-display-limit 0 "$package" 2>&1) ||
                echo "$said" | grep -q '^[EW]: '; then
                fail "lintian $(basename "$package") reported: $said"
            fi
        done
    fi
else
    echo "lintian or dpkg-shlibdeps is missing: the Debian package was not checked"
fi

[ "$failures" -eq 0 ]
