# orvik_add_test(NAME SOURCES <files> [LIBS <targets>] [LABELS <labels>] [WRAPPER <cmd...>])
# Labels: unit (headless), desktop (WRAPPER tests/support/with-desktop),
# keychain (WRAPPER tests/support/with-keychain), e2e (against orvik-backend).
# Builds one GoogleTest program and registers it with ctest. Unit tests run
# headless on Qt's offscreen platform; other labels bring their own wrapper
# (Xvfb session, keychain session) that starts the real peers they need.
function(orvik_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;WRAPPER" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE orvik_test_support ${T_LIBS})
  add_test(NAME ${name} COMMAND ${T_WRAPPER} $<TARGET_FILE:${name}>)
  # Each test program gets private data and config directories, so nothing
  # it writes touches the developer's own files or another test's.
  set(home ${CMAKE_CURRENT_BINARY_DIR}/${name}.home)
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" TIMEOUT 600
    ENVIRONMENT "XDG_DATA_HOME=${home}/data;XDG_CONFIG_HOME=${home}/config;XDG_CACHE_HOME=${home}/cache")
  if(("unit" IN_LIST T_LABELS OR "e2e" IN_LIST T_LABELS) AND NOT "desktop" IN_LIST T_LABELS)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()
