# The testing libraries of those of the libraries that are areas.
function(glorp_testing_of out)
  set(found)
  foreach(lib ${ARGN})
    if(TARGET ${lib}_testing)
      list(APPEND found ${lib}_testing)
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Test programs also run whole in one process (a <target>_tests.whole
# entry each), so that a test leaving state behind fails there.
set(GLORP_RUN_WHOLE wire server engine platform framework_core framework_services game_foundation game_online game_match game_reengagement game_screens game_care game_tools game_tutorial)

# glorp_area(<target> <dir> DEPS <libs...> [TEST_DEPS <libs...>])
#
# One library per area of the layout. Sources are every *.cpp under <dir>
# but its testing/ folder; files ending in _test.cpp form the area's
# GoogleTest program, files ending in _fuzz.cpp are fuzz targets and never
# part of the library. TEST_DEPS are linked by the area's tests only.
#
# <dir>/testing/ holds what tests share: <target>_testing, a library of its
# own that links GoogleTest and the testing libraries of the areas in DEPS,
# so the area's tests and the tests of the areas above use it. The product
# links none of them. Areas come lowest first, so those below are known.
function(glorp_area target dir)
  cmake_parse_arguments(A "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE all CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*.cpp")
  file(GLOB_RECURSE support CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/testing/*.cpp")
  if(support)
    list(REMOVE_ITEM all ${support})
  endif()
  # testing/state_probes.cpp installs the area's part of the check after each
  # test (engine/testing/state_check.h). It is built into the test programs of
  # the area and of the areas above, never into a library, where nothing
  # would pull it in.
  set(probes)
  set(own_probes "${CMAKE_SOURCE_DIR}/${dir}/testing/state_probes.cpp")
  if(EXISTS "${own_probes}")
    list(REMOVE_ITEM support "${own_probes}")
    list(APPEND probes "${own_probes}")
  endif()
  foreach(lib ${A_DEPS} ${A_TEST_DEPS})
    get_property(below GLOBAL PROPERTY glorp_probes_${lib})
    list(APPEND probes ${below})
  endforeach()
  list(REMOVE_DUPLICATES probes)
  set_property(GLOBAL PROPERTY glorp_probes_${target} ${probes})
  set(srcs ${all})
  list(FILTER srcs EXCLUDE REGEX "_(test|fuzz)\\.cpp$")
  set(tests ${all})
  list(FILTER tests INCLUDE REGEX "_test\\.cpp$")
  set(fuzzers ${all})
  list(FILTER fuzzers INCLUDE REGEX "_fuzz\\.cpp$")
  glorp_testing_of(below_testing ${A_DEPS})
  glorp_testing_of(test_deps_testing ${A_TEST_DEPS})

  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${A_DEPS})
    target_compile_definitions(${target} PUBLIC GLORP_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${A_DEPS})
    target_compile_definitions(${target} INTERFACE GLORP_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  endif()

  if(support)
    add_library(${target}_testing STATIC ${support})
    target_link_libraries(${target}_testing PUBLIC ${target} ${below_testing} GTest::gtest GTest::gmock)
  else()
    add_library(${target}_testing INTERFACE)
    target_link_libraries(${target}_testing INTERFACE ${target} ${below_testing} GTest::gtest GTest::gmock)
  endif()

  if(tests)
    add_executable(${target}_tests ${tests} ${probes})
    target_link_libraries(${target}_tests PRIVATE ${target}_testing ${A_TEST_DEPS} ${test_deps_testing}
                          GTest::gtest_main)
    # Each test runs in its own process, which gives a failure its test's
    # name: the game's services and bus are process-wide.
    gtest_discover_tests(${target}_tests DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "GLORP_TEST=1")
    # And the whole program in one process, so a test that leaves state
    # behind fails the tests after it (and the check after itself).
    if(target IN_LIST GLORP_RUN_WHOLE)
      # Its tests put everything back, so the check fails on every probe.
      target_compile_definitions(${target}_tests PRIVATE GLORP_STATE_CHECK_WHOLE)
      add_test(NAME ${target}_tests.whole COMMAND ${target}_tests)
      # A data folder of its own: its tests' record would otherwise be the
      # default folder's, which other test processes write at the same time.
      set_tests_properties(${target}_tests.whole PROPERTIES LABELS whole TIMEOUT 900
        ENVIRONMENT "GLORP_TEST=1;GLORP_DATA_DIR=${CMAKE_BINARY_DIR}/test-data/${target}_tests.whole")
    endif()
  endif()

  # Every fuzz target is built in every configuration: with libFuzzer when
  # GLORP_FUZZERS is on (clang), else as a replay driver over its corpus
  # (cmake/fuzz_replay_main.cpp). Either way CTest replays the checked-in
  # corpus once under the build's sanitizers (label "fuzz").
  foreach(src ${fuzzers})
    get_filename_component(name ${src} NAME_WE)
    string(REGEX REPLACE "_fuzz$" "" stem ${name})
    get_filename_component(src_dir ${src} DIRECTORY)
    set(corpus "${src_dir}/testdata/${stem}_corpus")
    if(NOT IS_DIRECTORY "${corpus}")
      message(FATAL_ERROR "fuzz target ${name} has no corpus at ${corpus}")
    endif()
    if(GLORP_FUZZERS)
      add_executable(${name} ${src})
      target_link_libraries(${name} PRIVATE ${target}_testing)
      target_link_options(${name} PRIVATE -fsanitize=fuzzer)
      # One pass over every input of the corpus, no new inputs.
      add_test(NAME fuzz.${stem} COMMAND ${name} -runs=0 -rss_limit_mb=2048 -timeout=20 "${corpus}")
    else()
      add_executable(${name}_replay ${src} ${CMAKE_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
      target_link_libraries(${name}_replay PRIVATE ${target}_testing)
      add_test(NAME fuzz.${stem} COMMAND ${name}_replay "${corpus}")
    endif()
    set_tests_properties(fuzz.${stem} PROPERTIES LABELS fuzz ENVIRONMENT "GLORP_TEST=1")
  endforeach()
endfunction()
