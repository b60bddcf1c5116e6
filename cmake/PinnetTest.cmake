# pinnet_add_test(NAME SOURCES ... LIBS ... [LOCKS ...] [TIMEOUT s])
# One QtTest executable registered with CTest. Tests that touch a shared resource of the
# test session (the keyring item, the bus name com.pinnet.app) name it in LOCKS so CTest
# never runs two of them at once.
function(pinnet_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LOCKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE pinnet_options Qt6::Test ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LOCKS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${ARG_LOCKS}")
  endif()
endfunction()
