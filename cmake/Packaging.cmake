# What `cmake --install` puts where, and the Debian package CPack makes of it
# (`make package`).
#
# The installed layout follows the file-system hierarchy:
#   bin/vaskconverter, bin/vaskconverter-cli
#   share/vaskconverter/{profile,language,help,product.ini}
#   share/applications/vaskconverter.desktop
#   share/icons/hicolor/{scalable,48x48,256x256}/apps/vaskconverter.{svg,png}
#   share/metainfo/<AppStream id>.metainfo.xml
#   share/man/man1/vaskconverter.1.gz, vaskconverter-cli.1.gz
#   share/doc/vaskconverter/{copyright,changelog.gz,changelog.Debian.gz}
#   share/lintian/overrides/vaskconverter
# Both programs look for their data beside themselves first (the build's bin/
# folder) and then in ../share/vaskconverter (platform::DataFolder).
include(GNUInstallDirs)
include(cmake/DebianChangelog.cmake)

set(VASK_DATA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/vaskconverter)
set(VASK_DOC_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/doc/vaskconverter)
set(VASK_DESKTOP_DIR ${PROJECT_SOURCE_DIR}/data/desktop)
set(VASK_DEBIAN_DIR ${PROJECT_SOURCE_DIR}/data/debian)
# The files made from the sources below (menu entry, metadata, compressed
# pages), in one folder of the build.
set(VASK_PACKAGE_FILES ${CMAKE_BINARY_DIR}/package-files)

# The AppStream id names the program in software catalogues for good; it is
# the project's domain reversed.
set(VASK_APPSTREAM_ID invalid.vaskconverter.VaskConverter)
# Where the screenshots of scripts/dialog-screenshots are published; the
# metadata names them relative to it. Empty: it lists no screenshots, since
# AppStream wants them as web addresses.
set(VASK_SCREENSHOT_URL "" CACHE STRING "Web folder of the published screenshots (https://...), or empty")

install(TARGETS vaskconverter vaskconverter-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (CPack's) also drops the compiler's notes, as Debian's
# own packages do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program vaskconverter vaskconverter-cli)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")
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

# The AppStream metadata, for software catalogues.
set(VASK_METAINFO_SCREENSHOTS "")
if(VASK_SCREENSHOT_URL)
  string(REGEX REPLACE "/+$" "" vask_screenshot_base "${VASK_SCREENSHOT_URL}")
  string(APPEND VASK_METAINFO_SCREENSHOTS "  <screenshots>\n")
  foreach(shot "en-list.png|Files being converted, each with its progress"
               "en-advanced.png|The advanced settings of a device"
               "zh-list.png|The window in Chinese")
    string(REPLACE "|" ";" shot "${shot}")
    list(GET shot 0 name)
    list(GET shot 1 caption)
    set(kind "")
    if(name STREQUAL "en-list.png")
      set(kind " type=\"default\"")
    endif()
    string(APPEND VASK_METAINFO_SCREENSHOTS
           "    <screenshot${kind}>\n"
           "      <caption>${caption}</caption>\n"
           "      <image>${vask_screenshot_base}/${name}</image>\n"
           "    </screenshot>\n")
  endforeach()
  string(APPEND VASK_METAINFO_SCREENSHOTS "  </screenshots>\n")
endif()
set(VASK_METAINFO_MEDIATYPES "")
foreach(type IN LISTS VASK_VIDEO_MIME_TYPES)
  if(type)
    string(APPEND VASK_METAINFO_MEDIATYPES "    <mediatype>${type}</mediatype>\n")
  endif()
endforeach()
set(VASK_METAINFO ${VASK_PACKAGE_FILES}/${VASK_APPSTREAM_ID}.metainfo.xml)
configure_file(${VASK_DESKTOP_DIR}/vaskconverter.metainfo.xml.in ${VASK_METAINFO} @ONLY)
install(FILES ${VASK_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages and changelogs, compressed as Debian wants them: gzip -9
# without a time stamp. Built with the programs (target vask_package_files).
find_program(VASK_GZIP gzip REQUIRED)
set(vask_compressed)
function(vask_compress source output)
  add_custom_command(OUTPUT ${output}
                     COMMAND sh -c "\"$1\" -9nc \"$2\" > \"$3\"" sh ${VASK_GZIP} ${source} ${output}
                     DEPENDS ${source} VERBATIM)
  set(vask_compressed ${vask_compressed} ${output} PARENT_SCOPE)
endfunction()
foreach(page vaskconverter vaskconverter-cli)
  configure_file(${PROJECT_SOURCE_DIR}/data/man/${page}.1.in ${VASK_PACKAGE_FILES}/${page}.1 @ONLY)
  vask_compress(${VASK_PACKAGE_FILES}/${page}.1 ${VASK_PACKAGE_FILES}/${page}.1.gz)
  install(FILES ${VASK_PACKAGE_FILES}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
vask_compress(${VASK_DEBIAN_DIR}/changelog ${VASK_PACKAGE_FILES}/changelog.gz)
vask_compress(${VASK_DEBIAN_DIR}/changelog.Debian ${VASK_PACKAGE_FILES}/changelog.Debian.gz)
add_custom_target(vask_package_files ALL DEPENDS ${vask_compressed})
install(FILES ${VASK_PACKAGE_FILES}/changelog.gz ${VASK_PACKAGE_FILES}/changelog.Debian.gz
              ${VASK_DEBIAN_DIR}/copyright
        DESTINATION ${VASK_DOC_INSTALL_DIR})
install(FILES ${VASK_DEBIAN_DIR}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vaskconverter)

# The Debian package. Its version, revision and maintainer are those of the
# newest entry of data/debian/changelog.Debian (cmake/DebianChangelog.cmake).
# The media libraries are opened at run time, so no dependency scanner sees
# them: they are named here, like everything else the two programs need,
# with the names and versions of Debian 12. The X11 platform plugin of Qt
# comes with libqt6gui6 there.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vaskconverter)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VASK_DEBIAN_REVISION})
set(CPACK_PACKAGE_VENDOR "VaskConverter developers")
set(CPACK_PACKAGE_CONTACT "${VASK_DEBIAN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VASK_DEBIAN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "video converter for phones and portable players")
# The long description under the summary, its lines under 80 characters
# (CPack indents them and marks the empty one).
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "VaskConverter converts a list of video files at once into files that a\n"
       "chosen phone or portable player plays. The container, codecs, picture\n"
       "size, frame rate and sound come from the device's profile, and can be\n"
       "changed in the advanced settings. Files are converted side by side,\n"
       "each with its own progress bar; streams the device already plays are\n"
       "copied unchanged, and existing files are never replaced without asking.\n"
       "\n"
       "The window speaks English, Chinese and Japanese. The package also holds\n"
       "vaskconverter-cli, which makes the same conversions from the command\n"
       "line. The media libraries of FFmpeg are loaded when the programs start.")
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
# xdg-open opens the output folder, the help pages and the log; the Chinese
# and Japanese screens need a font with their characters; Qt's own texts of
# the window (buttons, the file dialogs) are translated only with Qt's
# translations installed.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "xdg-utils, fonts-noto-cjk | fonts-wqy-microhei, qt6-translations-l10n")
include(CPack)
