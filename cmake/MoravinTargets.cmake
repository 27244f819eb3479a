# Every test program runs through this launcher: a session bus of its own, and for UI
# and end-to-end programs an Xvfb display of its own too, so parallel programs never
# take each other's keyboard focus, pointer grabs or bus names.
set(MORAVIN_RUN_ISOLATED bash ${CMAKE_CURRENT_LIST_DIR}/../tests/support/run_isolated.sh)

# moravin_app_link_libs(<out-var> <libs...|app_all>): the libraries to link for the
# named ones. "app_all" stands for every application library (for tests of wiring
# across them). In a unity build a batch object holds several sources of a library, so
# a program that needs one of them also needs what the others call: the rest of the
# application libraries follow the named ones (the linker still takes only the objects
# it must).
function(moravin_app_link_libs OUT)
  set(_libs ${ARGN})
  list(FIND _libs app_all _all)
  if(NOT _all EQUAL -1)
    list(REMOVE_ITEM _libs app_all)
    list(APPEND _libs ${MORAVIN_APP_LIBS})
  elseif(MORAVIN_UNITY_BUILD)
    list(APPEND _libs ${MORAVIN_APP_LIBS})
  endif()
  set(${OUT} ${_libs} PARENT_SCOPE)
endfunction()

# moravin_test_compile_fast(<target> <pch target>): a test or benchmark program compiles
# as one translation unit (its sources in one unity batch) and reuses a precompiled header
# (the application's gtkmm one for benchmarks, the tests' one with GoogleTest besides), so
# the shared headers are parsed once per program instead of once per file: most of a cold
# build's time went to parsing them in every test file.
# The header is only valid with the flags it was made with (position-independent code
# and the log domain), so the program compiles with those too. Sources listed in
# tests/unity_alone.txt (file-local names another source of the program also defines)
# stay out of the batch.
function(moravin_test_compile_fast TARGET PCH)
  if(NOT MORAVIN_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${TARGET} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  file(STRINGS ${CMAKE_SOURCE_DIR}/tests/unity_alone.txt _alone REGEX "^[^#]")
  list(TRANSFORM _alone PREPEND ${CMAKE_SOURCE_DIR}/)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unity_alone.txt)
  get_target_property(_sources ${TARGET} SOURCES)
  get_target_property(_dir ${TARGET} SOURCE_DIR)
  foreach(_src IN LISTS _sources)
    get_filename_component(_abs ${_src} ABSOLUTE BASE_DIR ${_dir})
    if(_abs IN_LIST _alone)
      set_source_files_properties(${_src} DIRECTORY ${_dir} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  if(TARGET ${PCH})
    target_compile_options(${TARGET} PRIVATE -fPIC)
    target_compile_definitions(${TARGET} PRIVATE G_LOG_DOMAIN="moravin")
    target_precompile_headers(${TARGET} REUSE_FROM ${PCH})
  endif()
endfunction()

# moravin_test_cost(<test>): the test's COST from tests/test_costs.txt (its seconds on a
# two-core run), so that ctest starts the slowest programs first even on a clean build,
# which has no timing history; tests/CMakeLists.txt checks that every listed name was met.
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/test_costs.txt)
function(moravin_test_cost TEST)
  file(STRINGS ${CMAKE_SOURCE_DIR}/tests/test_costs.txt _line REGEX "^${TEST} +[0-9]+$")
  if(_line)
    string(REGEX REPLACE "^[^ ]+ +" "" _seconds "${_line}")
    set_tests_properties(${TEST} PROPERTIES COST ${_seconds})
    set_property(GLOBAL APPEND PROPERTY MORAVIN_COSTED_TESTS ${TEST})
  endif()
endfunction()

# moravin_add_test(NAME <name> LIBS <libs...|app_all> [SOURCES <files>] [UI] [NO_MAIN])
#   One GoogleTest executable from the *_test.cc files of the calling directory
#   (or SOURCES). Unit tests need no display; UI tests are labelled "ui" and each run
#   gets a display of its own. NO_MAIN: the test brings its own main().
function(moravin_add_test)
  cmake_parse_arguments(T "UI;NO_MAIN" "NAME" "LIBS;SOURCES" ${ARGN})
  if(NOT T_SOURCES)
    file(GLOB T_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cc)
  endif()
  moravin_app_link_libs(T_LIBS ${T_LIBS})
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
  moravin_test_compile_fast(${T_NAME} moravin_test_pch)
  target_compile_options(${T_NAME} PRIVATE ${MORAVIN_TEST_OPTIMIZE})
  if(T_UI)
    add_test(NAME ${T_NAME} COMMAND ${MORAVIN_RUN_ISOLATED} $<TARGET_FILE:${T_NAME}>)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "ui")
  else()
    add_test(NAME ${T_NAME} COMMAND ${MORAVIN_RUN_ISOLATED} --no-display $<TARGET_FILE:${T_NAME}>)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "unit")
  endif()
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "TZ=Asia/Shanghai;LC_ALL=C.UTF-8;NO_AT_BRIDGE=1;GDK_BACKEND=x11")
  moravin_test_cost(${T_NAME})
endfunction()

# moravin_add_e2e_test(NAME <name> [NO_DISPLAY] COMMAND <command...>): an end-to-end
# run (a script driving the real program), labelled "e2e" and, unless NO_DISPLAY, "ui";
# it gets a session bus and (unless NO_DISPLAY) a display of its own, so flows run in
# parallel without handing their start to each other's program or taking its focus.
function(moravin_add_e2e_test)
  cmake_parse_arguments(E "NO_DISPLAY" "NAME" "COMMAND" ${ARGN})
  if(E_NO_DISPLAY)
    add_test(NAME ${E_NAME} COMMAND ${MORAVIN_RUN_ISOLATED} --no-display ${E_COMMAND})
    set_tests_properties(${E_NAME} PROPERTIES LABELS "e2e")
  else()
    add_test(NAME ${E_NAME} COMMAND ${MORAVIN_RUN_ISOLATED} ${E_COMMAND})
    set_tests_properties(${E_NAME} PROPERTIES LABELS "ui;e2e" ENVIRONMENT "NO_AT_BRIDGE=1;GDK_BACKEND=x11")
  endif()
  moravin_test_cost(${E_NAME})
endfunction()

# moravin_add_bench(NAME <name> LIBS <libs...>): a Google Benchmark program from
# the .cc files of the calling directory, built by the "benches" target, which
# `make test` (and so CI) builds so that no benchmark stops compiling unnoticed.
# `make bench` runs them for their figures; the test suite runs each once briefly
# (the test bench_<name>: every benchmark at its smallest count of iterations, on a
# display of its own), so one that crashes or cannot start fails a test. Nothing
# there is timed.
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
  moravin_app_link_libs(B_LIBS ${B_LIBS})
  target_link_libraries(${B_NAME} PRIVATE "$<LINK_GROUP:RESCAN,${B_LIBS}>" moravin_app_deps moravin_build_dirs
    benchmark::benchmark)
  moravin_test_compile_fast(${B_NAME} app_gtk_pch)
  if(NOT TARGET benches)
    add_custom_target(benches)
  endif()
  add_dependencies(benches ${B_NAME})
  add_test(NAME bench_${B_NAME} COMMAND ${MORAVIN_RUN_ISOLATED} $<TARGET_FILE:${B_NAME}> --benchmark_min_time=0)
  set_tests_properties(bench_${B_NAME} PROPERTIES LABELS "bench" ENVIRONMENT "NO_AT_BRIDGE=1;GDK_BACKEND=x11;MORAVIN_BENCH_BRIEF=1")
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
