# The browser build (emcmake cmake ... -DZOLVANE_WEB_LIBS=DIR): the libraries come from DIR, built
# by scripts/web-libs.sh from Debian's source packages; the header-only ones are Debian's own.
# Declares the same targets the desktop's find_package calls give, so the folders below build alike.
if(NOT ZOLVANE_WEB_LIBS OR NOT EXISTS "${ZOLVANE_WEB_LIBS}/.done")
  message(FATAL_ERROR "the browser build needs -DZOLVANE_WEB_LIBS=DIR, built by scripts/web-libs.sh")
endif()
set(web_libs "${ZOLVANE_WEB_LIBS}")

# Debian's header-only libraries, seen through a folder of their own: adding /usr/include itself
# would put the desktop's C library in front of emscripten's.
set(web_headers "${PROJECT_BINARY_DIR}/web-headers")
file(MAKE_DIRECTORY "${web_headers}")
foreach(dir nlohmann glm CLI tweeny)
  if(NOT EXISTS "/usr/include/${dir}")
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/install-deps.sh")
  endif()
  if(NOT EXISTS "${web_headers}/${dir}")
    file(CREATE_LINK "/usr/include/${dir}" "${web_headers}/${dir}" SYMBOLIC)
  endif()
endforeach()

function(web_interface name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${name} SYSTEM INTERFACE ${ARGN})
endfunction()
web_interface(nlohmann_json::nlohmann_json "${web_headers}")
web_interface(glm::glm "${web_headers}")
web_interface(CLI11::CLI11 "${web_headers}")
set(TWEENY_INCLUDE_DIR "${web_headers}")
add_library(tweeny INTERFACE)
target_include_directories(tweeny SYSTEM INTERFACE ${TWEENY_INCLUDE_DIR})
# No threads in the browser: the page runs on a plain static host (no cross-origin isolation).
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)

web_interface(SQLite::SQLite3 "${web_libs}/include")
target_link_libraries(SQLite::SQLite3 INTERFACE "${web_libs}/lib/libsqlite3.a")
web_interface(SDL2::SDL2 "${web_libs}/include/SDL2" "${web_libs}/include")
target_link_libraries(SDL2::SDL2 INTERFACE "${web_libs}/lib/libSDL2.a")
web_interface(SDL2_mixer::SDL2_mixer "${web_libs}/include/SDL2")
target_link_libraries(SDL2_mixer::SDL2_mixer INTERFACE "${web_libs}/lib/libSDL2_mixer.a" SDL2::SDL2)
web_interface(SDL2_ttf::SDL2_ttf "${web_libs}/include/SDL2")
target_link_libraries(SDL2_ttf::SDL2_ttf INTERFACE "${web_libs}/lib/libSDL2_ttf.a"
                      "${web_libs}/lib/libfreetype.a" SDL2::SDL2)
set(SDL2_ttf_FOUND TRUE)
set(IMGUI_INCLUDE_DIR "${web_libs}/include/imgui" CACHE PATH "" FORCE)
set(IMGUI_LIBRARY "${web_libs}/lib/libimgui.a" CACHE FILEPATH "" FORCE)
# ImGui's font code is inside the library built from its source package.
set(STB_LIBRARY "${web_libs}/lib/libimgui.a" CACHE FILEPATH "" FORCE)

# Exceptions are how the resource and JSON readers report bad input; without them a throw aborts.
target_compile_options(zolvane_options INTERFACE -fexceptions)
target_link_options(zolvane_options INTERFACE -fexceptions)
# A routine hands over to the next one by symmetric transfer, which WebAssembly does as a tail call
# (Chrome 112, Firefox 121, Safari 18.2 on); without it the compiler refuses the routines.
target_compile_options(zolvane_options INTERFACE -mtail-call)
target_link_options(zolvane_options INTERFACE -mtail-call)
# emscripten's clang 14 crashes splitting some of our coroutines at -O3; -O2 builds them.
string(REPLACE "-O3" "-O2" CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE}")
string(REPLACE "-O3" "-O2" CMAKE_C_FLAGS_RELEASE "${CMAKE_C_FLAGS_RELEASE}")
# Its clang 14 warns on every coroutine that the <experimental/coroutine> of engine/Compat.h is
# going away; that header is the one place that knows.
target_compile_options(zolvane_options INTERFACE -Wno-deprecated-experimental-coroutine)
