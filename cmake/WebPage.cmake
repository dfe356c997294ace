# The game as a page: zolvane.js and zolvane.wasm, zolvane.data (the assets and the fonts, preloaded
# into the page's file system) and the page's own files, all in ${ZOLVANE_WEB_OUT}.
set(ZOLVANE_WEB_OUT "${PROJECT_BINARY_DIR}/page" CACHE PATH "Where the browser build puts the page")
set(ZOLVANE_WEB_FONTS "" CACHE PATH "The fonts folder to preload (subset DejaVu fonts)")
add_executable(zolvane WebMain.cpp)
target_link_libraries(zolvane PRIVATE zolvane_game zolvane_sdl zolvane_sdl_audio zolvane_web zolvane_options)
set_target_properties(zolvane PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${ZOLVANE_WEB_OUT}" SUFFIX ".js")
set(web_link
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=64MB
  # The window asks for WebGL 1; the ES 3 entry points are linked for the desktop's multisampled
  # path, which a WebGL 1 context never takes.
  -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=2
  # SDL's audio resumes the context on the first touch; both helpers must be linked in or the page
  # stops at start. (A file: a '$' does not survive the makefile and the shell.)
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${PROJECT_SOURCE_DIR}/backends/web/library-funcs.json"
  "-sEXPORTED_FUNCTIONS=[\"_main\",\"_zolvane_probe\",\"_malloc\",\"_free\"]"
  "-sEXPORTED_RUNTIME_METHODS=[\"UTF8ToString\",\"FS\"]"
  # SHELL: keeps CMake from merging the repeated --preload-file options.
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets@/assets")
if(ZOLVANE_WEB_FONTS)
  list(APPEND web_link "SHELL:--preload-file ${ZOLVANE_WEB_FONTS}@/usr/share/fonts/truetype/dejavu")
endif()
target_link_options(zolvane PRIVATE ${web_link})
# The file package is made at the link: an edited asset or font must link the page again, or the
# new page would ship the old files.
file(GLOB_RECURSE web_packaged CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/assets/*")
if(ZOLVANE_WEB_FONTS)
  file(GLOB web_fonts CONFIGURE_DEPENDS "${ZOLVANE_WEB_FONTS}/*")
  list(APPEND web_packaged ${web_fonts})
endif()
set_property(TARGET zolvane APPEND PROPERTY LINK_DEPENDS ${web_packaged})

# The readers' bad-input cases, run in node by the desktop's WebReadersTest against the desktop's own
# build of the same cases.
add_executable(zolvane-readers-cases ${PROJECT_SOURCE_DIR}/tests/web/ReadersCases.cpp)
target_link_libraries(zolvane-readers-cases PRIVATE zolvane_game zolvane_options)
set_target_properties(zolvane-readers-cases PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/readers"
                                                       SUFFIX ".js")
target_link_options(zolvane-readers-cases PRIVATE -sENVIRONMENT=node -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1)
