# kestxml_exports_cover(RESULT name...): RESULT is TRUE when every name is in
# the library's export map. Programs that exercise a family of functions use
# it to build only once that family exists, so the tree stays buildable while
# the families land one by one.
set(KESTXML_EXPORT_MAP_FILE ${PROJECT_SOURCE_DIR}/src/frame/exports.map)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${KESTXML_EXPORT_MAP_FILE})

function(kestxml_exports_cover result)
  file(READ ${KESTXML_EXPORT_MAP_FILE} map)
  # Semicolons separate CMake list items: mark the map's own first.
  string(REPLACE ";" "@" map "${map}")
  string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*[ \t]*@" entries "${map}")
  string(REGEX REPLACE "[ \t]*@" "" entries "${entries}")
  foreach(name IN LISTS ARGN)
    if(NOT name IN_LIST entries)
      set(${result} FALSE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${result} TRUE PARENT_SCOPE)
endfunction()
