# What `cmake --install` puts where, and the Debian package CPack makes of it
# (`make package`).
#
# The installed layout follows the file-system hierarchy:
#   bin/vaskconverter, bin/vaskconverter-cli
#   share/vaskconverter/{profile,language,help,product.ini}
#   share/applications/vaskconverter.desktop
#   share/icons/hicolor/{scalable,48x48,256x256}/apps/vaskconverter.{svg,png}
# Both programs look for their data beside themselves first (the build's bin/
# folder) and then in ../share/vaskconverter (platform::DataFolder).
include(GNUInstallDirs)

set(VASK_DATA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/vaskconverter)
set(VASK_DESKTOP_DIR ${PROJECT_SOURCE_DIR}/data/desktop)
# The files made from the sources below, in one folder of the build.
set(VASK_PACKAGE_FILES ${CMAKE_BINARY_DIR}/package-files)

install(TARGETS vaskconverter vaskconverter-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(dir profile language help)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/${dir}/ DESTINATION ${VASK_DATA_INSTALL_DIR}/${dir})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/data/product.ini DESTINATION ${VASK_DATA_INSTALL_DIR})

# The menu entry, whose MimeType comes from data/video-types.txt
# (cmake/VideoTypes.cmake), and the icon (the PNGs are rendered from the SVG
# by scripts/render-icons and committed, so that building needs no renderer).
configure_file(${VASK_DESKTOP_DIR}/vaskconverter.desktop.in ${VASK_PACKAGE_FILES}/vaskconverter.desktop @ONLY)
install(FILES ${VASK_PACKAGE_FILES}/vaskconverter.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VASK_DESKTOP_DIR}/vaskconverter.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48x48 256x256)
  install(FILES ${VASK_DESKTOP_DIR}/icons/${size}/vaskconverter.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps)
endforeach()

# The Debian package. The media libraries are opened at run time, so no
# dependency scanner sees them: they are named here, like everything else the
# two programs need, with the names and versions of Debian 12. The X11
# platform plugin of Qt comes with libqt6gui6 there.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vaskconverter)
set(CPACK_PACKAGE_VENDOR "VaskConverter developers")
set(CPACK_PACKAGE_CONTACT "VaskConverter developers <vaskconverter@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop video converter for phones and portable players")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Converts a list of video files at once for the chosen device profile, with a progress bar per file.\n"
       "Includes vaskconverter-cli, the same conversions from the command line.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(vask_ffmpeg_version "7:5.1")
set(vask_qt_version "6.4")
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.36), libstdc++6 (>= 12), libgcc-s1 (>= 3.0)"
    "libavcodec59 (>= ${vask_ffmpeg_version}), libavformat59 (>= ${vask_ffmpeg_version})"
    "libavutil57 (>= ${vask_ffmpeg_version}), libswscale6 (>= ${vask_ffmpeg_version})"
    "libswresample4 (>= ${vask_ffmpeg_version}), libavfilter8 (>= ${vask_ffmpeg_version})"
    "libavdevice59 (>= ${vask_ffmpeg_version})"
    "libqt6core6 (>= ${vask_qt_version}), libqt6gui6 (>= ${vask_qt_version})"
    "libqt6widgets6 (>= ${vask_qt_version}), libqt6dbus6 (>= ${vask_qt_version})"
    "libpcre2-8-0 (>= 10.34), libnettle8 (>= 3.7)")
string(REPLACE ";" ", " CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}")
include(CPack)
