# The compiler and linker flags Debian builds its packages with, hardening
# included (stack protector, _FORTIFY_SOURCE, format checks, full RELRO with
# immediate binding), taken from dpkg-buildflags so that they follow the
# system's policy rather than a copy of it. They apply to every target of an
# ordinary build, so that `make package` packs the programs `make build`
# made; the sanitizer and fuzz builds turn them off (VASK_DEBIAN_FLAGS=OFF),
# as _FORTIFY_SOURCE's checked functions hide errors from the sanitizers.
option(VASK_DEBIAN_FLAGS "Build with the flags of dpkg-buildflags (hardening=+all)" ON)
find_program(VASK_DPKG_BUILDFLAGS dpkg-buildflags)

function(vask_debian_flags kind out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${VASK_DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed (${result})")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

if(VASK_DEBIAN_FLAGS AND NOT VASK_FUZZ AND VASK_DPKG_BUILDFLAGS)
  vask_debian_flags(CPPFLAGS cppflags)
  vask_debian_flags(CFLAGS cflags)
  vask_debian_flags(CXXFLAGS cxxflags)
  vask_debian_flags(LDFLAGS ldflags)
  add_compile_options(${cppflags} "$<$<COMPILE_LANGUAGE:C>:${cflags}>" "$<$<COMPILE_LANGUAGE:CXX>:${cxxflags}>")
  add_link_options(${ldflags})
  message(STATUS "Debian build flags: ${cppflags} ${cxxflags} ${ldflags}")
elseif(VASK_DEBIAN_FLAGS AND NOT VASK_FUZZ)
  message(STATUS "dpkg-buildflags not found: built without Debian's hardening flags")
endif()
