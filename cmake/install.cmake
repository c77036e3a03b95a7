# The app as a Linux desktop installs it (cmake --install, to CMAKE_INSTALL_PREFIX): the
# executable with its stand-ins beside it (cmake/standins.cmake), a desktop entry named by
# the bundle identifier of config/host.json, and the bundle icons in the hicolor theme under
# that same name. The window's application id is the identifier too (src/shell/shell_gtk.cpp),
# so the desktop matches the window to its entry and shows its name and icon.
# Included by CMakeLists.txt after the app's targets.

include(GNUInstallDirs)

file(READ ${CMAKE_SOURCE_DIR}/config/host.json VESK_HOST_JSON)
string(JSON VESK_APP_ID GET ${VESK_HOST_JSON} identifier)
string(JSON VESK_APP_NAME GET ${VESK_HOST_JSON} productName)
string(JSON VESK_APP_COMMENT GET ${VESK_HOST_JSON} description)

install(TARGETS vesk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Each icon of icons/ by the size it is drawn at; hicolor keeps one folder per size.
foreach(entry 16x16:16x16 32x32:32x32 48x48:48x48 64x64:64x64 128x128:128x128
              128x128@2x:256x256 512x512:512x512)
  string(REPLACE ":" ";" entry ${entry})
  list(GET entry 0 file)
  list(GET entry 1 size)
  install(FILES ${CMAKE_SOURCE_DIR}/icons/${file}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
          RENAME ${VESK_APP_ID}.png)
endforeach()

# The entry names the executable by its installed path, which only the install knows
# (cmake --install --prefix may choose another prefix than the build's).
set(VESK_DESKTOP_ENTRY ${CMAKE_BINARY_DIR}/install/${VESK_APP_ID}.desktop)
install(CODE "
  set(VESK_APP_ID [[${VESK_APP_ID}]])
  set(VESK_APP_NAME [[${VESK_APP_NAME}]])
  set(VESK_APP_COMMENT [[${VESK_APP_COMMENT}]])
  set(VESK_APP_EXEC \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vesk\")
  configure_file([[${CMAKE_SOURCE_DIR}/cmake/desktop_entry.in]] [[${VESK_DESKTOP_ENTRY}]] @ONLY)
")
install(FILES ${VESK_DESKTOP_ENTRY} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

if(VESK_BUILD_TESTS)
  add_test(NAME install_puts_a_valid_desktop_bundle COMMAND ${CMAKE_COMMAND}
    -DBUILD_DIR=${CMAKE_BINARY_DIR} -DAPP_ID=${VESK_APP_ID}
    -P ${CMAKE_SOURCE_DIR}/cmake/check_install.cmake)
  set_tests_properties(install_puts_a_valid_desktop_bundle PROPERTIES LABELS unit)
endif()
