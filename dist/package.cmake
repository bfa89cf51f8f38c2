# `cpack -G DEB` in the build folder makes a Debian package of what `cmake --install` installs.

set(CPACK_PACKAGE_NAME plexa)
set(CPACK_PACKAGE_VENDOR "The Plexa developers")
set(PLEXA_PACKAGE_MAINTAINER "The Plexa developers <plexa@users.noreply.github.com>"
    CACHE STRING "Maintainer named in the packages")
set(CPACK_PACKAGE_CONTACT "${PLEXA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "make red/cyan anaglyphs from stereo pairs")
set(CPACK_PACKAGE_DESCRIPTION "\
Plexa composes red/cyan anaglyphs from stereo pairs of BMP, JPEG and PNG pictures. \
In its window the red and the cyan layer are nudged pixel by pixel until the pair lines up; \
many pairs are composed at once in a batch run. plexa-cli does the same without a window.")
set(CPACK_STRIP_FILES ON)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(CPACK_GENERATOR DEB)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# dpkg-shlibdeps finds the libraries the programs link; Qt loads its platform plugins (xcb,
# wayland) at run time, and their package is only recommended by Qt's own.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(PLEXA_UI)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
endif()

include(CPack)
