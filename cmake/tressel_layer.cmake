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
#
# The layers also have a direction: every library of the house has a rank in the table below, and
# a library links only libraries of a lower rank. A link to one of the same or a higher rank fails
# the configure with a message naming both targets, and so does a library outside tests/, bench/
# and fuzz/ that calls tressel_layer() without a rank. The table is the one statement of the
# order; docs/layers.md says why each stands where it does.
set(TRESSEL_LAYER_RANKS
  "0  core"
  "1  os registry settings readings readings_series zolt_backend_api zolt_port_lock"
  "2  router tag readings_alarms history zolt_sim zolt_serial"
  "3  tagsource zolt zolt_serial_sim publish web"
  "4  bus zolt_sim_control push"
  "5  script"
  "6  cluster"
  "7  app_program app_settings"
  "8  app_frames app_headless"
  "9  app_readview"
  "10 app_windows tool_conventions"
  "11 tressel_bus_commands tressel_tag_commands"
)

# The rank of `target` into `out`; empty when the table has none.
function(tressel_layer_rank target out)
  set(found "")
  foreach(row IN LISTS TRESSEL_LAYER_RANKS)
    string(REGEX REPLACE " +" ";" fields "${row}")
    list(POP_FRONT fields rank)
    if(target IN_LIST fields)
      set(found ${rank})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Checks every ranked library's links (its own and those it passes on); called once the whole
# tree is configured.
function(tressel_check_layer_direction)
  foreach(row IN LISTS TRESSEL_LAYER_RANKS)
    string(REGEX REPLACE " +" ";" fields "${row}")
    list(POP_FRONT fields rank)
    foreach(target IN LISTS fields)
      if(NOT TARGET ${target})
        continue()
      endif()
      get_target_property(type ${target} TYPE)
      set(links "")
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(own ${target} LINK_LIBRARIES)
        if(own)
          list(APPEND links ${own})
        endif()
      endif()
      get_target_property(passed ${target} INTERFACE_LINK_LIBRARIES)
      if(passed)
        # A private link of a static library is passed on as $<LINK_ONLY:name>.
        list(TRANSFORM passed REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1")
        list(APPEND links ${passed})
      endif()
      list(REMOVE_DUPLICATES links)
      foreach(linked IN LISTS links)
        tressel_layer_rank("${linked}" linkedRank)
        if(NOT linkedRank STREQUAL "" AND NOT linkedRank LESS rank)
          message(FATAL_ERROR
            "Layer direction: ${target} (rank ${rank}) links ${linked} (rank ${linkedRank}); a "
            "library links only libraries ranked below it (cmake/tressel_layer.cmake)")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL tressel_check_layer_direction)

function(tressel_layer target path)
  cmake_parse_arguments(PARSE_ARGV 2 layer "" "" "HEADERS")
  tressel_layer_rank(${target} rank)
  file(RELATIVE_PATH from_root "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  if(rank STREQUAL "" AND NOT from_root MATCHES "^(tests|bench|fuzz)(/|$)")
    message(FATAL_ERROR "Layer ${target} has no rank in cmake/tressel_layer.cmake")
  endif()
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
