# Small helpers shared by every folder's CMakeLists.txt.

# Adds each listed folder (or, without arguments, every child folder) that
# holds a CMakeLists.txt, so that parts can be added without touching the
# parent's list.
function(fennimo_add_subdirectories)
  set(dirs ${ARGN})
  if(NOT dirs)
    file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    set(dirs ${children})
  endif()
  foreach(dir IN LISTS dirs)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# fennimo_test(NAME SOURCES ... LIBS ... [TIMEOUT seconds])
# A GoogleTest executable; each test case becomes its own CTest test so the
# suite runs in parallel. Test binaries stay out of the program folder.
function(fennimo_test name)
  if(NOT BUILD_TESTING OR FENNIMO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    FENNIMO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    FENNIMO_PROGRAM_DIR="${FENNIMO_PROGRAM_DIR}/"
    FENNIMO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endfunction()

# fennimo_fuzz(NAME SOURCES ... LIBS ...): a libFuzzer target, built only in
# the fuzzing build, with a short smoke run registered as a CTest test that
# starts from the corpus folder fuzz/corpus/NAME when it exists.
set(FENNIMO_FUZZ_SECONDS 15 CACHE STRING "Seconds each fuzz target runs in the smoke test")
function(fennimo_fuzz name)
  if(NOT FENNIMO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  set(corpus_args)
  if(EXISTS ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
    set(corpus_args ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
  endif()
  set(work ${CMAKE_BINARY_DIR}/fuzz/work-${name})
  add_test(NAME fuzz.${name}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
            $<TARGET_FILE:${name}> -max_total_time=${FENNIMO_FUZZ_SECONDS} -rss_limit_mb=2048
            -print_final_stats=0 ${work} ${corpus_args})
  set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 300 LABELS fuzz
    FIXTURES_REQUIRED fuzzwork.${name})
  add_test(NAME fuzzwork.${name} COMMAND ${CMAKE_COMMAND} -E make_directory ${work})
  set_tests_properties(fuzzwork.${name} PROPERTIES FIXTURES_SETUP fuzzwork.${name})
endfunction()

# fennimo_bench(NAME SOURCES ... LIBS ...): a Google Benchmark executable in
# build/bench; never part of the test run.
function(fennimo_bench name)
  if(NOT FENNIMO_BENCH OR FENNIMO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_compile_definitions(${name} PRIVATE
    FENNIMO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    FENNIMO_PROGRAM_DIR="${FENNIMO_PROGRAM_DIR}/"
    FENNIMO_BINARY_DIR="${CMAKE_BINARY_DIR}")
endfunction()

# fennimo_add_layer(FOLDER [USES FOLDER ...])
# Adds a top-level folder whose sources include headers of their own folder
# and of the folders it USES (and of what those use), spelled from the
# source root ("platform/ini/ini.h"). Its targets see only those folders: a
# view of symbolic links in the build tree is their include path, so an
# include that reaches into a folder it does not use does not compile.
# A FOLDER such as apps/hid sees its top folder (apps) whole.
function(fennimo_add_layer dir)
  cmake_parse_arguments(L "" "" "USES" ${ARGN})
  string(REGEX REPLACE "/.*" "" top "${dir}")
  set(closure ${top})
  foreach(used IN LISTS L_USES)
    get_property(used_closure GLOBAL PROPERTY FENNIMO_LAYER_${used})
    if(NOT used_closure)
      message(FATAL_ERROR "fennimo_add_layer(${dir}): add ${used} before the folders that use it")
    endif()
    list(APPEND closure ${used_closure})
  endforeach()
  list(REMOVE_DUPLICATES closure)
  set_property(GLOBAL PROPERTY FENNIMO_LAYER_${top} ${closure})
  string(REPLACE "/" "_" view_name "${dir}")
  set(view ${CMAKE_BINARY_DIR}/include-views/${view_name})
  file(REMOVE_RECURSE ${view})
  file(MAKE_DIRECTORY ${view})
  foreach(layer IN LISTS closure)
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${layer} ${view}/${layer} SYMBOLIC)
  endforeach()
  # A subfolder starts from its parent's include path when it is added.
  get_property(saved DIRECTORY PROPERTY INCLUDE_DIRECTORIES)
  set_property(DIRECTORY PROPERTY INCLUDE_DIRECTORIES ${view})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
  set_property(DIRECTORY PROPERTY INCLUDE_DIRECTORIES "${saved}")
endfunction()
