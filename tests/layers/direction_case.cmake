# Configures the project in direction/ with LINKS and LAYERS in BINARY, and checks the outcome:
# with EXPECT empty it must configure; else it must fail with a message matching EXPECT.
file(REMOVE_RECURSE "${BINARY}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/direction -B ${BINARY} -G ${GENERATOR}
          -DTRESSEL_SOURCE_DIR=${SOURCE} "-DLINKS=${LINKS}" "-DLAYERS=${LAYERS}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REGEX REPLACE "[ \n]+" " " output "${output}")
if(EXPECT STREQUAL "")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "links ${LINKS} should configure, but: ${output}")
  endif()
elseif(result EQUAL 0)
  message(FATAL_ERROR "links ${LINKS} configured; the check should have refused them")
elseif(NOT output MATCHES "${EXPECT}")
  message(FATAL_ERROR "links ${LINKS} failed, but not with \"${EXPECT}\": ${output}")
endif()
