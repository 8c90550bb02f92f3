# tressel_layer(<target> <path> [HEADERS <file>...])
#
# The headers a target may include are those of the layers it links, and no others. Each target
# gets an include folder of its own in the build tree, <build>/layers/<target>, holding one
# symbolic link: <path> -> the current source folder (or, with HEADERS, a folder <path> with a
# link to each of those files alone). That folder is the target's PUBLIC include folder, so the
# target itself and whatever links it include "<path>/header.h" as everywhere in the code, while a
# target that does not link it finds no such header and fails to compile.
#
#   add_library(tag ...)
#   target_link_libraries(tag PUBLIC core registry)
#   tressel_layer(tag tag)                        # "tag/tag_walker.h"
#   tressel_layer(zolt platform/zolt)             # "platform/zolt/zolt.h"
#   tressel_layer(tool_conventions tools HEADERS tool_conventions.h)
function(tressel_layer target path)
  cmake_parse_arguments(PARSE_ARGV 2 layer "" "" "HEADERS")
  set(root "${CMAKE_BINARY_DIR}/layers/${target}")
  set(link "${root}/${path}")
  # A build folder configured before may hold the other form at this place: a link to a whole
  # folder must never be filled with header links (they would land in the source folder), and a
  # folder of header links gives way to a link. Only what this function made is removed.
  if(IS_SYMLINK "${link}")
    file(REMOVE "${link}")
  elseif(IS_DIRECTORY "${link}" AND NOT layer_HEADERS)
    file(REMOVE_RECURSE "${link}")
  endif()
  if(layer_HEADERS)
    file(MAKE_DIRECTORY "${link}")
    foreach(header IN LISTS layer_HEADERS)
      file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}/${header}" "${link}/${header}" SYMBOLIC)
    endforeach()
  else()
    cmake_path(GET link PARENT_PATH parent)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${link}" SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${root}")
  else()
    target_include_directories(${target} PUBLIC "${root}")
  endif()
endfunction()
