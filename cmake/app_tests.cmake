# Whole-app tests: the real window under a virtual display (scripts/test.sh runs CTest
# inside xvfb-run and a session bus). Included by CMakeLists.txt when tests are built.

add_executable(vesk-app-probe tests/app/probe_main.cpp)
target_link_libraries(vesk-app-probe PRIVATE vesk_window)

file(GLOB VESK_APP_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/app/*_test.cpp)
add_executable(vesk_app_tests ${VESK_APP_TEST_SOURCES} ${VESK_TEST_SUPPORT})
target_include_directories(vesk_app_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
if(NOT TARGET PkgConfig::HTTPLIB)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()
target_link_libraries(vesk_app_tests PRIVATE vesk_shell GTest::gtest GTest::gtest_main
  PkgConfig::HTTPLIB)
target_compile_definitions(vesk_app_tests PRIVATE
  VESK_APP_PATH="$<TARGET_FILE:vesk>"
  VESK_APP_PROBE_PATH="$<TARGET_FILE:vesk-app-probe>"
  VESK_EMBED_DIR="${VESK_EMBED_DIR}"
  VESK_INVOKE_PATH="$<TARGET_FILE:vesk-invoke>"
  VESK_TEST_DIR="${CMAKE_SOURCE_DIR}/tests")
add_dependencies(vesk_app_tests vesk vesk-app-probe)
# Each window draws in software on the shared virtual display, and many at once starved one
# another past their waits on a busy machine: the window tests take turns, one at a time,
# beside the rest of the tests.
gtest_discover_tests(vesk_app_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS app
  RESOURCE_LOCK app_window)

# Resizes the window under test from outside (the bare X server has no window manager).
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
add_executable(vesk-resize-window tests/app/resize_window.cpp)
target_link_libraries(vesk-resize-window PRIVATE PkgConfig::X11)

# The bare WebKitGTK window that the window benchmark (bench/window_bench.cpp) compares the
# app with.
add_executable(vesk-bare-window bench/bare_window/bare_window.cpp)
target_link_libraries(vesk-bare-window PRIVATE vesk_embedded PkgConfig::WEBKIT)

# Whole-app tests in Node (tests/app/*.test.mjs): the window driven through the probe beside
# Chromium and the test relay. They use the node_modules of web/ and tools/ that
# scripts/setup.sh installs, and the front end's build in dist/.
find_program(VESK_NODE node)
if(VESK_NODE)
  file(GLOB VESK_APP_NODE_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/app/*.test.mjs)
  foreach(test_file ${VESK_APP_NODE_TESTS})
    get_filename_component(test_name ${test_file} NAME_WE)
    add_test(NAME AppInNode.${test_name}
             COMMAND ${VESK_NODE} --test --test-concurrency=1 ${test_file}
             WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    set_tests_properties(AppInNode.${test_name} PROPERTIES LABELS app TIMEOUT 1800
      RESOURCE_LOCK app_window
      ENVIRONMENT "VESK_APP_PROBE=$<TARGET_FILE:vesk-app-probe>;VESK_RESIZE_WINDOW=$<TARGET_FILE:vesk-resize-window>")
  endforeach()
endif()
