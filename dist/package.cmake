# `cpack -G DEB` in the build folder makes a Debian package of what `cmake --install` installs.

set(CPACK_PACKAGE_NAME plexa)
set(CPACK_PACKAGE_VENDOR "The Plexa developers")
set(CPACK_PACKAGE_CONTACT "${PLEXA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "make red/cyan anaglyphs from stereo pairs")
# Debian shows the lines as they stand, so each stays under 80 characters; CPack indents them
# and turns the empty line into Debian's paragraph mark.
set(CPACK_PACKAGE_DESCRIPTION "\
Plexa turns stereo pairs into red/cyan anaglyphs, to be seen through red/cyan
glasses. Its window loads a left and a right picture, composes them in one of
five colour methods (colour, half colour, grey, optimised, Dubois) and nudges
the red and the cyan layer pixel by pixel until the pair lines up, or lets
Align find the shift from the pictures' features.

It reads BMP, JPEG (turned as its EXIF orientation says), PNG and TIFF
pictures and the stereo files of 3D cameras (MPO, JPS), and writes the
anaglyph as BMP, JPEG, PNG or TIFF. Many pairs are composed at once in a batch
run, whose set file lists them for browsing later. A file manager opens
pictures, stereo files and set files in it directly. plexa-cli does the same
work without a window.")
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
