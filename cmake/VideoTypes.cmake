# Reads data/video-types.txt, the one list of the video files the program
# offers to open, into:
#   VASK_VIDEO_MIME_TYPES  the MIME types of the menu entry, each once,
#                          ";"-terminated as the MimeType key wants them
#   VASK_VIDEO_TYPE_ROWS   the rows of app/dialogs/video_types.h's table, as C++
#                          initialisers {"ext", "group"}
set(VASK_VIDEO_TYPES_FILE ${PROJECT_SOURCE_DIR}/data/video-types.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VASK_VIDEO_TYPES_FILE})

file(STRINGS ${VASK_VIDEO_TYPES_FILE} vask_type_lines REGEX "^[^#]")
set(vask_mime_types)
set(VASK_VIDEO_TYPE_ROWS "")
foreach(line IN LISTS vask_type_lines)
  if(NOT line MATCHES "^([a-z0-9]+)[ \t]+([a-z0-9_,]+)[ \t]+([^ \t]+)[ \t]+([^ \t].*[^ \t]|[^ \t])[ \t]*$")
    message(FATAL_ERROR "data/video-types.txt: not \"extension demuxer MIME-types group\": ${line}")
  endif()
  set(extension ${CMAKE_MATCH_1})
  set(mimes ${CMAKE_MATCH_3})
  set(group ${CMAKE_MATCH_4})
  if(NOT mimes STREQUAL "-")
    list(APPEND vask_mime_types ${mimes})  # the ";" of the column separates list items
  endif()
  if(group STREQUAL "-")
    set(group "")
  endif()
  string(APPEND VASK_VIDEO_TYPE_ROWS "    {\"${extension}\", \"${group}\"},\n")
endforeach()
list(REMOVE_DUPLICATES vask_mime_types)
list(JOIN vask_mime_types ";" VASK_VIDEO_MIME_TYPES)
set(VASK_VIDEO_MIME_TYPES "${VASK_VIDEO_MIME_TYPES};")
