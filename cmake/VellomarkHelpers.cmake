# Shared CMake helpers for the application, the tests, the benchmarks and the fuzz targets.

# Adds every subdirectory of DIR that has a CMakeLists.txt, in name order.
function(vellomark_add_child_directories dir)
  file(GLOB children LIST_DIRECTORIES true RELATIVE "${dir}" "${dir}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${dir}/${child}" AND EXISTS "${dir}/${child}/CMakeLists.txt")
      add_subdirectory("${dir}/${child}")
    endif()
  endforeach()
endfunction()

# Environment every test and smoke run gets: sanitizers fail hard and print stacks.
set(VELLOMARK_TEST_ENVIRONMENT
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp:print_suppressions=0"
  "QT_QPA_PLATFORM=offscreen"
  "QT_LOGGING_RULES=qt.qpa.*=false")

# vellomark_add_test_suite(NAME <name> SOURCES <files...> [LIBRARIES <libs...>] [PROPERTIES ...])
# One GoogleTest executable with the shared test main() and test support code; every
# test case is registered with CTest separately.
function(vellomark_add_test_suite)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE VellomarkTestSupport ${ARG_LIBRARIES})
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${VELLOMARK_TEST_ENVIRONMENT}" TIMEOUT 300)
endfunction()

# vellomark_add_benchmark(NAME <name> SOURCES <files...> [LIBRARIES <libs...>] [SMOKE_ARGS <args...>])
# A benchmark program; CTest runs it once as a smoke test (no timing is checked there).
function(vellomark_add_benchmark)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBRARIES;SMOKE_ARGS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBRARIES})
  if(NOT ARG_SMOKE_ARGS)
    set(ARG_SMOKE_ARGS --benchmark_min_time=0.001)
  endif()
  add_test(NAME bench_smoke_${ARG_NAME} COMMAND ${ARG_NAME} ${ARG_SMOKE_ARGS})
  set_tests_properties(bench_smoke_${ARG_NAME} PROPERTIES
    ENVIRONMENT "${VELLOMARK_TEST_ENVIRONMENT}" TIMEOUT 600 LABELS bench)
endfunction()

# vellomark_add_fuzz_target(NAME <name> SOURCES <files...> [LIBRARIES <libs...>] [RUNS <n>] [CORPUS <dir>])
# A libFuzzer target (clang build only); CTest runs it for a fixed number of inputs.
function(vellomark_add_fuzz_target)
  cmake_parse_arguments(ARG "" "NAME;RUNS;CORPUS" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT ARG_RUNS)
    set(ARG_RUNS 20000)
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_compile_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -g)
  target_link_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBRARIES})
  # New inputs go to a scratch folder in the build tree; the seed corpus stays read-only.
  set(scratch "${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}-corpus")
  file(MAKE_DIRECTORY "${scratch}")
  set(corpus_args "${scratch}")
  if(ARG_CORPUS)
    list(APPEND corpus_args "${ARG_CORPUS}")
  endif()
  add_test(NAME ${ARG_NAME}
    COMMAND ${ARG_NAME} -runs=${ARG_RUNS} -seed=1 -max_total_time=120 -rss_limit_mb=4096 ${corpus_args})
  set_tests_properties(${ARG_NAME} PROPERTIES TIMEOUT 300 LABELS fuzz)
endfunction()
