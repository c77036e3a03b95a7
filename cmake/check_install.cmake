# Installs the build into a temporary prefix and checks what a Linux desktop reads of it:
# the executable and its stand-ins, a desktop entry named by the bundle identifier that
# desktop-file-validate accepts and that names the installed executable, the icon and the
# window's class, and the icons at the size of their hicolor folders.
#   cmake -DBUILD_DIR=build -DAPP_ID=app.vesk.desktop -P cmake/check_install.cmake

cmake_minimum_required(VERSION 3.25)

find_program(VALIDATE desktop-file-validate)
if(NOT VALIDATE)
  message(FATAL_ERROR "desktop-file-validate is missing (Debian package desktop-file-utils)")
endif()

string(RANDOM LENGTH 10 tag)
set(prefix "${BUILD_DIR}/install-check-${tag}")

function(check_install)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(SEND_ERROR "cmake --install failed: ${out}")
    return()
  endif()

  foreach(program bin/vesk bin/standins/pmset bin/standins/osascript)
    if(NOT EXISTS ${prefix}/${program} OR IS_DIRECTORY ${prefix}/${program})
      message(SEND_ERROR "not installed: ${program}")
    endif()
  endforeach()

  set(entry ${prefix}/share/applications/${APP_ID}.desktop)
  if(NOT EXISTS ${entry})
    message(SEND_ERROR "no desktop entry ${APP_ID}.desktop")
    return()
  endif()
  execute_process(COMMAND ${VALIDATE} ${entry} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE out)
  if(NOT rc EQUAL 0 OR out MATCHES "error:")
    message(SEND_ERROR "desktop-file-validate refuses the entry:\n${out}")
  endif()
  file(STRINGS ${entry} lines)
  foreach(want "Exec=\"${prefix}/bin/vesk\"" "Icon=${APP_ID}" "StartupWMClass=${APP_ID}"
               "Type=Application")
    if(NOT want IN_LIST lines)
      message(SEND_ERROR "the entry lacks the line ${want}:\n${lines}")
    endif()
  endforeach()

  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  foreach(size 16 32 48 64 128 256 512)
    set(icon ${prefix}/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
    if(NOT EXISTS ${icon})
      message(SEND_ERROR "no ${size}x${size} icon")
      continue()
    endif()
    file(READ ${icon} header OFFSET 16 LIMIT 8 HEX)
    math(EXPR expected "${size}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING ${expected} 2 -1 digits)
    string(LENGTH ${digits} n)
    math(EXPR pad "8 - ${n}")
    string(REPEAT 0 ${pad} zeros)
    if(NOT header STREQUAL "${zeros}${digits}${zeros}${digits}")
      message(SEND_ERROR "the ${size}x${size} icon is drawn at another size (${header})")
    endif()
  endforeach()
endfunction()

check_install()
file(REMOVE_RECURSE ${prefix})
