# Font data for the graphics layer, converted at build time from Debian
# packages into C++ sources in the build folder (never committed):
#   font 0  - an 8x8 VGA console font of console-setup-linux (public domain)
#   font 10 - a bold Hershey font of hershey-fonts-data (see NOTICE)
# The platform library compiles the objects listed in TARNWICK_FONT_SOURCES.

set(TARNWICK_CONSOLE_FONT_DIR /usr/share/consolefonts CACHE PATH "Folder of the console-setup-linux fonts")
set(TARNWICK_HERSHEY_FONT_DIR /usr/share/hershey-fonts CACHE PATH "Folder of the hershey-fonts-data fonts")

# Preferred faces first; any VGA 8x8 font of the package will do.
set(_bitmap_font "")
foreach(name Uni2-VGA8 Uni1-VGA8 Lat15-VGA8)
  if(NOT _bitmap_font AND EXISTS ${TARNWICK_CONSOLE_FONT_DIR}/${name}.psf.gz)
    set(_bitmap_font ${TARNWICK_CONSOLE_FONT_DIR}/${name}.psf.gz)
  endif()
endforeach()
if(NOT _bitmap_font)
  file(GLOB _any_vga8 ${TARNWICK_CONSOLE_FONT_DIR}/*-VGA8.psf.gz)
  if(_any_vga8)
    list(SORT _any_vga8)
    list(GET _any_vga8 0 _bitmap_font)
  endif()
endif()
if(NOT _bitmap_font OR NOT EXISTS "${_bitmap_font}")
  message(FATAL_ERROR "No VGA 8x8 console font in ${TARNWICK_CONSOLE_FONT_DIR}: "
                      "install the Debian package console-setup-linux (tools/install-deps does).")
endif()

set(_stroke_font ${TARNWICK_HERSHEY_FONT_DIR}/rowmant.jhf)
if(NOT EXISTS ${_stroke_font})
  message(FATAL_ERROR "Hershey font ${_stroke_font} not found: "
                      "install the Debian package hershey-fonts-data (tools/install-deps does).")
endif()
message(STATUS "Font 0 from ${_bitmap_font}, font 10 from ${_stroke_font}")

# The converters: small programs built and run on the build machine.
add_executable(psf2cpp ${PROJECT_SOURCE_DIR}/tools/fontgen/psf2cpp.cpp)
target_link_libraries(psf2cpp PRIVATE ZLIB::ZLIB)
add_executable(jhf2cpp ${PROJECT_SOURCE_DIR}/tools/fontgen/jhf2cpp.cpp)

set(_gen ${PROJECT_BINARY_DIR}/generated/fonts)
add_custom_command(
  OUTPUT ${_gen}/font_bitmap.cpp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_gen}
  COMMAND psf2cpp ${_bitmap_font} ${_gen}/font_bitmap.cpp
  DEPENDS psf2cpp ${_bitmap_font}
  COMMENT "Converting ${_bitmap_font} to font 0"
  VERBATIM)
add_custom_command(
  OUTPUT ${_gen}/font_stroke.cpp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_gen}
  COMMAND jhf2cpp ${_stroke_font} ${_gen}/font_stroke.cpp
  DEPENDS jhf2cpp ${_stroke_font}
  COMMENT "Converting ${_stroke_font} to font 10"
  VERBATIM)

add_library(tarnwick_fontdata OBJECT ${_gen}/font_bitmap.cpp ${_gen}/font_stroke.cpp)
target_include_directories(tarnwick_fontdata PRIVATE ${PROJECT_SOURCE_DIR}/platform)

set(TARNWICK_FONT_SOURCES $<TARGET_OBJECTS:tarnwick_fontdata>)
set(TARNWICK_FONT_INCLUDE_DIR "")
