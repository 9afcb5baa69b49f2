# glorp_area(<target> <dir> DEPS <libs...> [TEST_DEPS <libs...>])
#
# One library per area of the layout. Sources are every *.cpp under <dir>;
# files ending in _test.cpp form the area's GoogleTest program, files ending
# in _fuzz.cpp are fuzz targets and never part of the library. TEST_DEPS are
# linked by the area's tests only.
function(glorp_area target dir)
  cmake_parse_arguments(A "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE all CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*.cpp")
  set(srcs ${all})
  list(FILTER srcs EXCLUDE REGEX "_(test|fuzz)\\.cpp$")
  set(tests ${all})
  list(FILTER tests INCLUDE REGEX "_test\\.cpp$")
  set(fuzzers ${all})
  list(FILTER fuzzers INCLUDE REGEX "_fuzz\\.cpp$")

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

  if(tests)
    add_executable(${target}_tests ${tests})
    target_link_libraries(${target}_tests PRIVATE ${target} ${A_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    # Each test runs in its own process: the game's services and bus are
    # process-wide, so no test sees another's state.
    gtest_discover_tests(${target}_tests DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "GLORP_TEST=1")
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
      target_link_libraries(${name} PRIVATE ${target})
      target_link_options(${name} PRIVATE -fsanitize=fuzzer)
      # One pass over every input of the corpus, no new inputs.
      add_test(NAME fuzz.${stem} COMMAND ${name} -runs=0 -rss_limit_mb=2048 -timeout=20 "${corpus}")
    else()
      add_executable(${name}_replay ${src} ${CMAKE_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
      target_link_libraries(${name}_replay PRIVATE ${target})
      add_test(NAME fuzz.${stem} COMMAND ${name}_replay "${corpus}")
    endif()
    set_tests_properties(fuzz.${stem} PROPERTIES LABELS fuzz ENVIRONMENT "GLORP_TEST=1")
  endforeach()
endfunction()
