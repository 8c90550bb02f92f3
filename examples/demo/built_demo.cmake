# The demo folder as the build makes it, in ${PROJECT_BINARY_DIR}/examples/demo: each network
# file copied, each tag source (*.tagsrc) compiled into its tag image (*.tagd) by the tag source
# compiler. Included where the driver embeds the demo; sets demo_built_files to what it makes.
set(demo_source_dir ${CMAKE_CURRENT_LIST_DIR})
set(demo_build_dir ${PROJECT_BINARY_DIR}/examples/demo)
file(GLOB demo_networks CONFIGURE_DEPENDS ${demo_source_dir}/*.toml)
file(GLOB demo_tag_sources CONFIGURE_DEPENDS ${demo_source_dir}/*.tagsrc)
set(demo_built_files "")
foreach(network IN LISTS demo_networks)
  get_filename_component(name ${network} NAME)
  add_custom_command(
    OUTPUT ${demo_build_dir}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${network} ${demo_build_dir}/${name}
    DEPENDS ${network}
    VERBATIM)
  list(APPEND demo_built_files ${demo_build_dir}/${name})
endforeach()
foreach(source IN LISTS demo_tag_sources)
  get_filename_component(stem ${source} NAME_WE)
  add_custom_command(
    OUTPUT ${demo_build_dir}/${stem}.tagd
    COMMAND tag_source_compiler ${source} ${demo_build_dir}/${stem}.tagd
    DEPENDS ${source} tag_source_compiler
    COMMENT "Compiling the demo tag ${stem}.tagsrc"
    VERBATIM)
  list(APPEND demo_built_files ${demo_build_dir}/${stem}.tagd)
endforeach()
list(SORT demo_built_files)
