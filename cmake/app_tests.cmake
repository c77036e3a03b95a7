# Whole-app tests: the real window under a virtual display (scripts/test.sh runs CTest
# inside xvfb-run and a session bus). Included by CMakeLists.txt when tests are built.

add_executable(vesk-app-probe tests/app/probe_main.cpp)
target_link_libraries(vesk-app-probe PRIVATE vesk_shell)
