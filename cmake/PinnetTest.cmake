# pinnet_add_test(NAME SOURCES ... LIBS ... [KEYRING] [TRAY] [TIMEOUT s])
# One QtTest executable registered with CTest. Every test runs inside scripts/sandbox: its own
# HOME and XDG folders, its own session bus and the offscreen platform; KEYRING and TRAY start
# the Secret Service and the tray watcher there. So tests run side by side, and never touch
# the developer's own keyring, settings or tray.
function(pinnet_add_test name)
  cmake_parse_arguments(ARG "KEYRING;TRAY" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE pinnet_options Qt6::Test ${ARG_LIBS})
  set(services "")
  if(ARG_KEYRING)
    list(APPEND services --keyring)
  endif()
  if(ARG_TRAY)
    list(APPEND services --tray)
  endif()
  add_test(NAME ${name}
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/sandbox ${services} -- $<TARGET_FILE:${name}>)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()
