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

# Tests that run whole programs (the application, an X server, a compositor) count as this
# many CTest processors, so that a parallel run starts only a few of them side by side and a
# busy or two-core machine is not swamped; they get a longer limit as well.
set(VELLOMARK_HEAVY_TEST_PROCESSORS 3)
set(VELLOMARK_HEAVY_TEST_TIMEOUT 900)

# vellomark_add_test_suite(NAME <name> SOURCES <files...> [LIBRARIES <libs...>] [HEAVY <gtest filter>]
#                          [HEAVY_LABELS <labels...>] [LABELLED <labels>=<gtest filter>...])
# One GoogleTest executable with the shared test main() and test support code; every
# test case is registered with CTest separately. It links the test support over the core
# and whatever else it names (VellomarkViewTestSupport for the views, which brings the
# QApplication main; any other suite gets the QCoreApplication main and no GUI library). The tests HEAVY
# matches (a GoogleTest filter such as "Fixture.*:Other.*") run whole programs; they carry the
# CTest label "heavy" and HEAVY_LABELS. Each LABELLED entry gives the tests its filter matches
# (and no HEAVY or earlier entry does) the comma-separated labels before "=": "xvfb" for the
# tests that start an X server, "recognition" for those that load the real recognition
# engine, so that `ctest -L xvfb` or `ctest -LE recognition` chooses them. With the label
# "together" the entry's tests run in one CTest test, in one process.
# Gives the tests that gtest_discover_tests listed in `test_list` the shared test environment
# and the CTest `labels`, once they are discovered. A script of its own sets them: a list in
# the discovery's PROPERTIES would be taken apart, each variable after the first read as a
# property name.
function(vellomark_set_discovered_test_properties test_list labels)
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${test_list}_properties.cmake")
  set(properties "ENVIRONMENT \"${VELLOMARK_TEST_ENVIRONMENT}\"")
  if(labels)
    string(APPEND properties " LABELS \"${labels}\"")
  endif()
  file(WRITE "${script}" "if(${test_list})\n  set_tests_properties(\${${test_list}} PROPERTIES ${properties})\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

function(vellomark_add_test_suite)
  cmake_parse_arguments(ARG "" "NAME;HEAVY" "SOURCES;LIBRARIES;HEAVY_LABELS;LABELLED" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  set(test_main VellomarkCoreTestMain)
  if("VellomarkViewTestSupport" IN_LIST ARG_LIBRARIES)
    set(test_main VellomarkViewTestMain)
  endif()
  target_link_libraries(${ARG_NAME} PRIVATE ${test_main} VellomarkTestSupport ${ARG_LIBRARIES})
  # Every suite shares the test support's precompiled headers (a copy of its own took close to
  # 200 MB); Qt Test's per-folder definitions are the suite's alone and stay out of them.
  target_link_libraries(${ARG_NAME} PRIVATE Qt6::Test)
  if("VellomarkViewTestSupport" IN_LIST ARG_LIBRARIES)
    target_precompile_headers(${ARG_NAME} REUSE_FROM VellomarkViewTestSupport)
  else()
    target_precompile_headers(${ARG_NAME} REUSE_FROM VellomarkTestSupport)
  endif()
  # The filters already given to a group, which the later groups leave out.
  set(taken "")
  if(ARG_HEAVY)
    gtest_discover_tests(${ARG_NAME}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "${ARG_HEAVY}"
      TEST_LIST ${ARG_NAME}_heavy
      PROPERTIES TIMEOUT ${VELLOMARK_HEAVY_TEST_TIMEOUT} PROCESSORS ${VELLOMARK_HEAVY_TEST_PROCESSORS})
    vellomark_set_discovered_test_properties(${ARG_NAME}_heavy "heavy;${ARG_HEAVY_LABELS}")
    set(taken "${ARG_HEAVY}")
  endif()
  set(group 0)
  foreach(entry IN LISTS ARG_LABELLED)
    math(EXPR group "${group} + 1")
    if(NOT entry MATCHES "^([^=]+)=(.+)$")
      message(FATAL_ERROR "${ARG_NAME}: a LABELLED entry is <labels>=<gtest filter>, not \"${entry}\"")
    endif()
    string(REPLACE "," ";" labels "${CMAKE_MATCH_1}")
    set(filter "${CMAKE_MATCH_2}")
    set(group_filter "${filter}")
    if(taken)
      set(group_filter "${filter}-${taken}")
      set(taken "${taken}:${filter}")
    else()
      set(taken "${filter}")
    endif()
    if("together" IN_LIST labels)
      # One process for the whole group: what they load (the recognition models) is loaded
      # once. CTest names it after the suite and the group's first label.
      list(REMOVE_ITEM labels together)
      list(GET labels 0 first_label)
      add_test(NAME ${ARG_NAME}.${first_label} COMMAND ${ARG_NAME} "--gtest_filter=${group_filter}")
      set_tests_properties(${ARG_NAME}.${first_label} PROPERTIES
        ENVIRONMENT "${VELLOMARK_TEST_ENVIRONMENT}" TIMEOUT ${VELLOMARK_HEAVY_TEST_TIMEOUT} LABELS "${labels}")
    else()
      gtest_discover_tests(${ARG_NAME}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        TEST_FILTER "${group_filter}"
        TEST_LIST ${ARG_NAME}_group${group}
        PROPERTIES TIMEOUT 300)
      vellomark_set_discovered_test_properties(${ARG_NAME}_group${group} "${labels}")
    endif()
  endforeach()
  if(taken)
    set(rest_filter "-${taken}")
  else()
    set(rest_filter "*")
  endif()
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_FILTER "${rest_filter}"
    TEST_LIST ${ARG_NAME}_rest
    PROPERTIES TIMEOUT 300)
  vellomark_set_discovered_test_properties(${ARG_NAME}_rest "")
endfunction()

# vellomark_add_benchmark(NAME <name> SOURCES <files...> [LIBRARIES <libs...>] [SMOKE_ARGS <args...>]
#                        [HEAVY])
# A benchmark program; CTest runs it once as a smoke test (no timing is checked there).
# HEAVY: the smoke run starts whole programs under an X server.
function(vellomark_add_benchmark)
  cmake_parse_arguments(ARG "HEAVY" "NAME" "SOURCES;LIBRARIES;SMOKE_ARGS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBRARIES})
  if(NOT ARG_SMOKE_ARGS)
    set(ARG_SMOKE_ARGS --benchmark_min_time=0.001)
  endif()
  add_test(NAME bench_smoke_${ARG_NAME} COMMAND ${ARG_NAME} ${ARG_SMOKE_ARGS})
  set_tests_properties(bench_smoke_${ARG_NAME} PROPERTIES
    ENVIRONMENT "${VELLOMARK_TEST_ENVIRONMENT}" TIMEOUT 600 LABELS bench)
  if(ARG_HEAVY)
    set_tests_properties(bench_smoke_${ARG_NAME} PROPERTIES
      PROCESSORS ${VELLOMARK_HEAVY_TEST_PROCESSORS} TIMEOUT ${VELLOMARK_HEAVY_TEST_TIMEOUT})
  endif()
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

# The application's layer libraries by short name.
set(VELLOMARK_LAYER_PLATFORM VellomarkPlatform)
set(VELLOMARK_LAYER_PLATFORM_DESKTOP VellomarkPlatformDesktop)
set(VELLOMARK_LAYER_CORE VellomarkCore)
set(VELLOMARK_LAYER_VIEWS VellomarkViews)

# vellomark_add_sources(<PLATFORM|PLATFORM_DESKTOP|CORE|VIEWS> <files...>)
# Adds files of the current folder to a layer library.
function(vellomark_add_sources layer)
  if(NOT DEFINED VELLOMARK_LAYER_${layer})
    message(FATAL_ERROR "unknown layer ${layer}: use PLATFORM, PLATFORM_DESKTOP, CORE or VIEWS")
  endif()
  set(files)
  foreach(file IN LISTS ARGN)
    list(APPEND files "${CMAKE_CURRENT_SOURCE_DIR}/${file}")
  endforeach()
  target_sources(${VELLOMARK_LAYER_${layer}} PRIVATE ${files})
endfunction()

# vellomark_add_folder(<PLATFORM|PLATFORM_DESKTOP|CORE|VIEWS> [EXCEPT <files...>])
# Adds every source, header and resource file of the current folder to a layer, except
# the files named (which another call places).
function(vellomark_add_folder layer)
  cmake_parse_arguments(ARG "" "" "EXCEPT" ${ARGN})
  file(GLOB files CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h" "${CMAKE_CURRENT_SOURCE_DIR}/*.qrc")
  if(ARG_EXCEPT)
    list(REMOVE_ITEM files ${ARG_EXCEPT})
  endif()
  if(files)
    vellomark_add_sources(${layer} ${files})
  endif()
endfunction()

include("${CMAKE_CURRENT_LIST_DIR}/VellomarkLayerPaths.cmake")

# vellomark_add_sources_by_path()
# Adds every source, header and resource file in the folders under the current one, except
# Platform/ (which places its own), to the layer its path names (vellomark_layer_of_path):
# the core for Core/, <Subsystem>/Core/ and FriendReminders/Service/, the views for the rest.
function(vellomark_add_sources_by_path)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h" "${CMAKE_CURRENT_SOURCE_DIR}/*.qrc")
  set(by_layer_CORE)
  set(by_layer_VIEWS)
  foreach(file IN LISTS files)
    vellomark_layer_of_path("${file}" layer)
    if(layer STREQUAL "CORE" OR layer STREQUAL "VIEWS")
      list(APPEND by_layer_${layer} "${file}")
    endif()
  endforeach()
  vellomark_add_sources(CORE ${by_layer_CORE})
  vellomark_add_sources(VIEWS ${by_layer_VIEWS})
endfunction()

# vellomark_check_layers(<platform> <desktop platform> <core> <views> FOLDER_ORDER <folders...>)
# Before anything of the libraries compiles, every source's includes are read: the platform
# may include only itself, its desktop part only the platform, the core only itself and the
# platform; angle-bracket includes of the Qt modules a layer does not link are refused; a
# subsystem folder includes only the folders before it in FOLDER_ORDER (a file of
# <Subsystem>/Core/ is of the folder <Subsystem>); and every file outside Platform/ sits in
# the layer its path names (see VellomarkLayerPaths.cmake).
function(vellomark_check_layers platform desktop core views)
  cmake_parse_arguments(ARG "" "" "FOLDER_ORDER" ${ARGN})
  list(JOIN ARG_FOLDER_ORDER "," folder_order)
  set(lists_dir "${CMAKE_BINARY_DIR}/layer-check")
  set(layers ${platform} ${desktop} ${core} ${views})
  set(all_sources)
  foreach(target IN LISTS layers)
    file(GENERATE OUTPUT "${lists_dir}/${target}.txt"
         CONTENT "$<JOIN:$<FILTER:$<TARGET_PROPERTY:${target},SOURCES>,INCLUDE,\\.(h|cpp)$>,\n>\n")
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(h|cpp)$")
    list(APPEND all_sources ${sources} "${lists_dir}/${target}.txt")
  endforeach()
  # Qt's headers sit in one folder per module under a common root.
  get_target_property(qt_core_includes Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
  set(qt_include_root "")
  foreach(include_dir IN LISTS qt_core_includes)
    if(include_dir MATCHES "^(.*)/QtCore$")
      set(qt_include_root "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(stamp "${lists_dir}/checked.stamp")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_CURRENT_SOURCE_DIR} -DLISTS=${lists_dir}
            -DPLATFORM=${platform} -DDESKTOP=${desktop} -DCORE=${core} -DVIEWS=${views}
            -DQT_INCLUDE_ROOT=${qt_include_root} -DFOLDER_ORDER=${folder_order} -DSTAMP=${stamp}
            -P "${PROJECT_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake"
    DEPENDS ${all_sources} "${PROJECT_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake"
    COMMENT "Checking that includes follow the layers"
    VERBATIM)
  add_custom_target(VellomarkLayerCheck DEPENDS "${stamp}")
  foreach(target IN LISTS layers)
    add_dependencies(${target} VellomarkLayerCheck)
  endforeach()
endfunction()

# vellomark_precompile_headers(<target> [QT_CORE] [QCORO] [QT_WIDGETS] [GTEST])
# Precompiles the heavy third-party headers a target's sources include most.
function(vellomark_precompile_headers target)
  cmake_parse_arguments(ARG "QT_CORE;QCORO;QT_WIDGETS;GTEST" "" "" ${ARGN})
  set(headers)
  if(ARG_QT_CORE)
    list(APPEND headers <QByteArray> <QDateTime> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject>
         <QList> <QObject> <QPointer> <QString> <QStringList> <QTimer> <QUrl> <QUuid>
         <functional> <memory> <optional> <string> <vector>)
  endif()
  if(ARG_QCORO)
    list(APPEND headers <QCoroTask>)
  endif()
  if(ARG_QT_WIDGETS)
    list(APPEND headers <QColor> <QFont> <QImage> <QPainter> <QWidget>)
  endif()
  if(ARG_GTEST)
    list(APPEND headers <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
