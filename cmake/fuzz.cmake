# The fuzz targets (fuzz/*_fuzz.cpp), built with clang's libFuzzer when VESK_FUZZ is on:
#   CC=clang-19 CXX=clang++-19 cmake -S . -B build-fuzz -G Ninja -DVESK_FUZZ=ON
# scripts/fuzz.sh configures, builds and runs them. Included by CMakeLists.txt.

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "VESK_FUZZ needs clang (CXX=clang++-19)")
endif()

file(GLOB VESK_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp)
foreach(src ${VESK_FUZZ_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  string(REPLACE "_fuzz" "" name ${name})
  add_executable(fuzz-${name} ${src})
  target_include_directories(fuzz-${name} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(fuzz-${name} PRIVATE vesk_commands)
  target_link_options(fuzz-${name} PRIVATE -fsanitize=fuzzer)
  # In a folder of their own: no stand-ins beside them for a started child to find.
  set_target_properties(fuzz-${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endforeach()
