# vask_layer(<name> [DEPS <targets>...])
# Declares the static library of one layer from the .cpp files of its folder
# and its sub-folders, so that a new source needs no edit here.
# The repository root is the include root, so headers are included as
# "platform/ini_file.h", "media/log/ff_logger.h" and so on.
function(vask_layer name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# vask_layer_tests(<layer> [OWN_MAIN] [LIBS <targets>...] [ENV <VAR=value>...])
# One GoogleTest executable per layer from the .cpp files of tests/<layer>/.
# OWN_MAIN: the folder brings its own main() instead of GoogleTest's.
function(vask_layer_tests layer)
  cmake_parse_arguments(ARG "OWN_MAIN" "" "LIBS;ENV" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${layer}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target ${layer}_tests)
  add_executable(${target} ${sources})
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${target} PRIVATE
    VASK_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    VASK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VASK_BIN_DIR="${VASK_BIN_DIR}")
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(${target} PRIVATE GTest::gtest_main)
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${ARG_ENV}" TIMEOUT 600)
endfunction()
