# moravin_add_test(NAME <name> LIBS <libs...|app_all> [SOURCES <files>] [UI] [NO_MAIN])
#   One GoogleTest executable from the *_test.cc files of the calling directory
#   (or SOURCES). Unit tests need no display; UI tests are labelled "ui" and run
#   under the Xvfb session that `make test` opens. NO_MAIN: the test brings its own main().
function(moravin_add_test)
  cmake_parse_arguments(T "UI;NO_MAIN" "NAME" "LIBS;SOURCES" ${ARGN})
  if(NOT T_SOURCES)
    file(GLOB T_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cc)
  endif()
  # "app_all" stands for every application library (for tests of wiring across them).
  list(FIND T_LIBS app_all _all)
  if(NOT _all EQUAL -1)
    list(REMOVE_ITEM T_LIBS app_all)
    list(APPEND T_LIBS ${MORAVIN_APP_LIBS})
  elseif(MORAVIN_UNITY_BUILD)
    # A unity batch object holds several sources of a library, so a test that needs one
    # of them also needs what the others call: the rest of the application libraries
    # follow the named ones (the linker still takes only the objects it must).
    list(APPEND T_LIBS ${MORAVIN_APP_LIBS})
  endif()
  if(NOT T_NAME)
    file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" "_" T_NAME "test_${_rel}")
  endif()
  if(MORAVIN_UNIT_ONLY AND T_UI)
    return()
  endif()
  if(NOT T_SOURCES)
    message(STATUS "${T_NAME}: no test sources yet")
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    INSTALL_RPATH "${MORAVIN_LIB_DIR}")
  target_link_libraries(${T_NAME} PRIVATE
    "$<LINK_GROUP:RESCAN,${T_LIBS}>" moravin_app_deps moravin_test_support GTest::gtest GTest::gmock)
  if(NOT T_NO_MAIN)
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
  endif()
  target_compile_definitions(${T_NAME} PRIVATE
    MORAVIN_SOURCE_DIR="${CMAKE_SOURCE_DIR}" MORAVIN_BINARY_DIR="${CMAKE_BINARY_DIR}")
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(T_UI)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "ui")
  else()
    set_tests_properties(${T_NAME} PROPERTIES LABELS "unit")
  endif()
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "TZ=Asia/Shanghai;LC_ALL=C.UTF-8;NO_AT_BRIDGE=1;GDK_BACKEND=x11")
endfunction()

# moravin_add_bench(NAME <name> LIBS <libs...>): a Google Benchmark program from
# the .cc files of the calling directory. No test runs them, so they are built only
# by the "benches" target (`make bench`), not by the default build `make test` runs.
function(moravin_add_bench)
  cmake_parse_arguments(B "" "NAME" "LIBS;SOURCES" ${ARGN})
  if(NOT benchmark_FOUND)
    return()
  endif()
  if(NOT B_SOURCES)
    file(GLOB B_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  endif()
  add_executable(${B_NAME} EXCLUDE_FROM_ALL ${B_SOURCES})
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/benchmarks
    INSTALL_RPATH "${MORAVIN_LIB_DIR}")
  target_link_libraries(${B_NAME} PRIVATE "$<LINK_GROUP:RESCAN,${B_LIBS}>" moravin_app_deps benchmark::benchmark)
  target_compile_definitions(${B_NAME} PRIVATE MORAVIN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(NOT TARGET benches)
    add_custom_target(benches)
  endif()
  add_dependencies(benches ${B_NAME})
endfunction()

# moravin_test_fixed_day(<test> <YYYY-MM-DD>): runs a ctest test with the wall clock
# starting at 10:00 of that day (libfaketime preloaded; the monotonic clock stays real,
# so main-loop timers keep their pace). For screens that draw "today".
function(moravin_test_fixed_day TEST DAY)
  find_library(MORAVIN_FAKETIME_LIB NAMES libfaketimeMT.so.1 faketimeMT PATH_SUFFIXES faketime)
  if(NOT MORAVIN_FAKETIME_LIB)
    message(FATAL_ERROR "libfaketime is missing: run scripts/install-deps")
  endif()
  set_property(TEST ${TEST} APPEND PROPERTY ENVIRONMENT
    "LD_PRELOAD=${MORAVIN_FAKETIME_LIB}" "FAKETIME=@${DAY} 10:00:00" "FAKETIME_DONT_FAKE_MONOTONIC=1"
    "MORAVIN_TEST_FIXED_DAY=${DAY}")
endfunction()
