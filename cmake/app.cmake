# The desktop app: the window (src/shell/shell_gtk.cpp, src/shell/run.cpp) and the embedded
# front end.
# Included by CMakeLists.txt.

pkg_check_modules(PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
pkg_check_modules(CAIRO IMPORTED_TARGET cairo)

# Build-time program that turns dist/ and config/ into a C++ source.
add_executable(vesk-embed-assets tools/embed_assets/embed_assets.cpp)
target_link_libraries(vesk-embed-assets PRIVATE vesk_shell PkgConfig::PIXBUF)

# The built front end; while it is missing, a placeholder page keeps the build whole.
file(GLOB_RECURSE VESK_DIST_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/dist/*)
if(EXISTS ${CMAKE_SOURCE_DIR}/dist/index.html)
  set(VESK_EMBED_DIR ${CMAKE_SOURCE_DIR}/dist)
else()
  message(STATUS "dist/ has no index.html: embedding the placeholder page")
  set(VESK_EMBED_DIR ${CMAKE_SOURCE_DIR}/tools/embed_assets/placeholder)
  file(GLOB_RECURSE VESK_DIST_FILES CONFIGURE_DEPENDS ${VESK_EMBED_DIR}/*)
endif()
set(VESK_ORIGINS ${CMAKE_SOURCE_DIR}/web/src/services/origins.json)
file(GLOB VESK_CONFIG_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/config/*.json)
set(VESK_EMBEDDED_SOURCE ${CMAKE_BINARY_DIR}/generated/embedded_bundle.cpp)

add_custom_command(
  OUTPUT ${VESK_EMBEDDED_SOURCE}
  # A sanitizer build must not fail on what the image loader keeps for the process's life.
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:vesk-embed-assets> --dist ${VESK_EMBED_DIR} --config ${CMAKE_SOURCE_DIR}/config
          --origins ${VESK_ORIGINS} --icon ${CMAKE_SOURCE_DIR}/icons/32x32.png
          --out ${VESK_EMBEDDED_SOURCE}
  DEPENDS vesk-embed-assets ${VESK_DIST_FILES} ${VESK_CONFIG_FILES} ${VESK_ORIGINS}
          ${CMAKE_SOURCE_DIR}/icons/32x32.png
  COMMENT "Embedding the front end and the host configuration"
  VERBATIM)

add_library(vesk_embedded STATIC ${VESK_EMBEDDED_SOURCE})
target_link_libraries(vesk_embedded PUBLIC vesk_shell)

# The shell's GTK/WebKit backend and the app's start-up, shared by the app and the
# whole-app test driver.
add_library(vesk_window STATIC ${VESK_WINDOW_SOURCES})
target_link_libraries(vesk_window PUBLIC vesk_shell vesk_embedded PkgConfig::WEBKIT)
if(VESK_DEV_SERVER)
  target_compile_definitions(vesk_window PRIVATE VESK_DEV_SERVER=1)
endif()

add_executable(vesk src/main.cpp)
target_link_libraries(vesk PRIVATE vesk_window)

# Draws icons/ (run by hand: build/vesk-make-icons icons).
if(CAIRO_FOUND)
  add_executable(vesk-make-icons EXCLUDE_FROM_ALL tools/make_icons/make_icons.cpp)
  target_link_libraries(vesk-make-icons PRIVATE PkgConfig::CAIRO)
endif()
