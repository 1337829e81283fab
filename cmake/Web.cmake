# The browser build (Emscripten). tools/web/build.sh builds the libraries from Debian's
# source packages into one prefix and configures with KEL_WEB_PREFIX pointing at it. The
# targets get the names the desktop build's packages give them, so the module lines of
# CMakeLists.txt are the same for both.
set(KEL_WEB_PREFIX "" CACHE PATH "Prefix holding the libraries built for WebAssembly (tools/web/build.sh)")
if(NOT KEL_WEB_PREFIX OR NOT EXISTS "${KEL_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "KEL_WEB_PREFIX must name the prefix tools/web/build.sh makes; build with tools/web/build.sh")
endif()
list(PREPEND CMAKE_FIND_ROOT_PATH "${KEL_WEB_PREFIX}")
list(PREPEND CMAKE_PREFIX_PATH "${KEL_WEB_PREFIX}")

find_package(SDL2 CONFIG REQUIRED)
find_package(Freetype REQUIRED)
find_package(SndFile CONFIG REQUIRED)
find_package(Threads REQUIRED)

# Header-only libraries, copied from Debian's packages into the prefix.
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE "${KEL_WEB_PREFIX}/include")
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${KEL_WEB_PREFIX}/include")

add_library(PkgConfig::SNDFILE INTERFACE IMPORTED)
target_link_libraries(PkgConfig::SNDFILE INTERFACE SndFile::sndfile)
add_library(PkgConfig::STB INTERFACE IMPORTED)
target_include_directories(PkgConfig::STB SYSTEM INTERFACE "${KEL_WEB_PREFIX}/include/stb")
target_link_libraries(PkgConfig::STB INTERFACE "${KEL_WEB_PREFIX}/lib/libstb.a")

add_library(kel_bullet INTERFACE)
target_include_directories(kel_bullet SYSTEM INTERFACE "${KEL_WEB_PREFIX}/include/bullet")
target_link_libraries(kel_bullet INTERFACE "${KEL_WEB_PREFIX}/lib/libBulletCollision.a" "${KEL_WEB_PREFIX}/lib/libLinearMath.a")

set(KEL_GL_LIBS "")
set(KEL_FONT_LOOKUP_LIBS "")

set(KEL_WEB_PACKAGE "" CACHE PATH "Staged resources to package (tools/web/build.sh); empty: the checkout's")
set(KEL_WEB_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf" CACHE FILEPATH "The font packaged with the page")

# kel_web_page(TARGET): links TARGET as game.js + game.wasm + game.data (the packaged
# resources and the font) and puts the page (index.html) beside them.
function(kel_web_page target)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME game SUFFIX ".js")
  set(_pre "${CMAKE_SOURCE_DIR}/engine/platform/web/pre.js")
  set(_preload "")
  # tools/web/build.sh stages the resources with the music compressed; the checkout's own
  # folders otherwise.
  set(_from "${CMAKE_SOURCE_DIR}")
  if(KEL_WEB_PACKAGE)
    set(_from "${KEL_WEB_PACKAGE}")
  endif()
  foreach(_dir IN LISTS KEL_RESOURCE_DIRS)
    list(APPEND _preload "SHELL:--preload-file ${_from}/${_dir}@/${_dir}")
  endforeach()
  target_link_options(${target} PRIVATE
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sTOTAL_STACK=5242880
    -sFORCE_FILESYSTEM=1 -lidbfs.js
    # the runtime's helpers SDL's Web Audio back end calls (a file: the names start with '$')
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/engine/platform/web/runtime_helpers.json"
    -sEXPORTED_RUNTIME_METHODS=FS,callMain -sEXPORTED_FUNCTIONS=_main,_kelvarine_back_request
    -sENVIRONMENT=web
    "SHELL:--pre-js ${_pre}"
    ${_preload}
    "SHELL:--preload-file ${KEL_WEB_FONT}@/fonts/DejaVuSans-Bold.ttf"
    "SHELL:--exclude-file *.keep")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${_pre}")
  configure_file("${CMAKE_SOURCE_DIR}/engine/platform/web/index.html" "${CMAKE_BINARY_DIR}/index.html" COPYONLY)
endfunction()
