#!/bin/sh
# Checks that the source folders keep to their layers (a second net beside the build,
# where each folder's library sees only the headers of the layers below it):
# - Qt only in main_window/, pairing_dialog/, app/ and platform/window/; every other folder is
#   Qt-free;
# - nothing includes from a Qt folder unless it is one itself, and app/ is included by no one
#   but the program's entry;
# - platform/core/ includes only itself, picture/ only itself and platform/core/, platform/window/
#   only itself, platform/core/ and picture/ (it shows pictures, so it stands above them);
# - the two windows do not include each other.
# Prints each breach and fails when there is one.
set -u
src="${1:-$(dirname "$0")/../src}"
cd "$src" || exit 2
failed=0

breach() {
    echo "$1: $2"
    failed=1
}

includes() { # file -> the quoted includes' paths, one a line
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$1"
}

for file in $(find . -name '*.h' -o -name '*.cpp' | sed 's#^\./##' | sort); do
    folder=${file%/*}
    [ "$folder" = "$file" ] && folder=.
    case "$folder" in
        main_window | pairing_dialog | app | platform/window) qt=yes ;;
        *) qt=no ;;
    esac
    if [ "$qt" = no ] && [ "$file" != plexa.cpp ]; then
        if grep -Eq '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$file"; then
            breach "$file" "includes Qt in a Qt-free folder"
        fi
    fi
    for included in $(includes "$file"); do
        target=${included%/*}
        case "$target" in
            main_window | pairing_dialog | app | platform/window)
                if [ "$qt" = no ] && [ "$file" != plexa.cpp ]; then
                    breach "$file" "includes $included from a Qt folder"
                fi ;;
        esac
        case "$folder:$target" in
            platform/core:platform/core) ;;
            platform/core:*) breach "$file" "includes $included from above platform/core" ;;
            picture:picture | picture:platform/core) ;;
            picture:*) breach "$file" "includes $included from above picture" ;;
            platform/window:platform/window | platform/window:platform/core | platform/window:picture) ;;
            platform/window:*) breach "$file" "includes $included from above picture" ;;
            main_window:pairing_dialog | pairing_dialog:main_window) breach "$file" "includes $included from the other window" ;;
        esac
        if [ "$target" = app ] && [ "$folder" != app ] && [ "$file" != plexa.cpp ]; then
            breach "$file" "includes $included: only the entry creates the windows"
        fi
    done
done
exit $failed
