# The Linux stand-ins for the macOS programs that the tool commands run. They are copied into
# the folder `standins` beside the executables on every build, where the child-process runner
# finds them and puts them first on the children's search path.
file(GLOB VESK_STANDINS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/standins/*)
set(VESK_STANDINS_OUT ${CMAKE_BINARY_DIR}/standins)
set(VESK_STANDINS_COPIES)
foreach(script ${VESK_STANDINS})
  get_filename_component(name ${script} NAME)
  add_custom_command(OUTPUT ${VESK_STANDINS_OUT}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VESK_STANDINS_OUT}
    COMMAND ${CMAKE_COMMAND} -E copy ${script} ${VESK_STANDINS_OUT}/${name}
    DEPENDS ${script}
    VERBATIM)
  list(APPEND VESK_STANDINS_COPIES ${VESK_STANDINS_OUT}/${name})
endforeach()
add_custom_target(vesk_standins ALL DEPENDS ${VESK_STANDINS_COPIES})
install(PROGRAMS ${VESK_STANDINS} DESTINATION bin/standins)
