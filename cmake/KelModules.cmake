# kel_module(NAME DIR DEPS ...): one static library kel_NAME from every .cpp
# directly under DIR (recursively). A folder with no sources yet becomes an
# interface library, so later layers can already name it. Where a platform
# backend differs, its files sit in native/ or web/ sub-folders; only the
# build's own backend is compiled.
set(KEL_ALL_MODULES "" CACHE INTERNAL "")

function(kel_module name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(EMSCRIPTEN)
    list(FILTER _srcs EXCLUDE REGEX "/native/[^/]*$")
  else()
    list(FILTER _srcs EXCLUDE REGEX "/web/[^/]*$")
  endif()
  set(_target kel_${name})
  if(_srcs)
    add_library(${_target} STATIC ${_srcs})
    target_include_directories(${_target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${_target} PUBLIC ${ARG_DEPS})
    target_compile_definitions(${_target} PUBLIC
      KELVARINE_DEV=$<BOOL:${KELVARINE_DEV}>
      KELVARINE_VERSION="${PROJECT_VERSION}")
  else()
    add_library(${_target} INTERFACE)
    target_include_directories(${_target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${_target} INTERFACE ${ARG_DEPS})
  endif()
  set(KEL_ALL_MODULES ${KEL_ALL_MODULES} ${_target} CACHE INTERNAL "")
endfunction()

# kel_test_dir(DIR LIBS ...): one GoogleTest binary from the .cpp files under
# tests/DIR, registered test by test with CTest.
function(kel_test_dir dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  string(REPLACE "/" "_" _name "test_${dir}")
  if(KELVARINE_SANITIZE)
    list(APPEND _srcs ${CMAKE_SOURCE_DIR}/tests/support/sanitizer/KeepLibrariesLoaded.cpp)
  endif()
  add_executable(${_name} ${_srcs})
  target_link_libraries(${_name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${_name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${_name} PRIVATE
    KEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KEL_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${_name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=offscreen")
endfunction()
