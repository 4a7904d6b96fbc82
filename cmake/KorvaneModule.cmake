# One library per source folder, its sources found by glob so that a new
# file joins its module without touching shared build files; one test program
# per test source, every test registered with CTest (peer tests labelled).

function(korvane_module name)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_library(${name} ${KORVANE_LIBRARY_TYPE} ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(M_DEPS)
    target_link_libraries(${name} PUBLIC ${M_DEPS})
  endif()
  korvane_module_tests(${name})
endfunction()

# Tests of library `name` found in DIR/tests (default: this folder), each
# program named PREFIX_base (default: the library's name). EACH keeps every
# test in a process of its own, for programs whose tests need a fresh one.
function(korvane_module_tests name)
  if(NOT KORVANE_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "EACH" "DIR;PREFIX" "" ${ARGN})
  if(NOT T_DIR)
    set(T_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(NOT T_PREFIX)
    set(T_PREFIX ${name})
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${T_DIR}/tests/*.cpp)
  file(GLOB peers CONFIGURE_DEPENDS ${T_DIR}/tests/peers/*.cpp)
  foreach(src IN LISTS tests peers)
    get_filename_component(base ${src} NAME_WE)
    set(exe ${T_PREFIX}_${base})
    add_executable(${exe} ${src})
    target_link_libraries(${exe} PRIVATE ${name} GTest::gtest GTest::gtest_main)
    # The scratch and source folders reach the tests through the environment
    # CTest gives them, not as compiled-in paths, so that a clone in another
    # folder compiles to the same objects and ccache serves them.
    target_compile_definitions(${exe} PRIVATE
      KORVANE_TEST_TMP=korvaneTestFolder\(\"KORVANE_TEST_TMP\"\)
      KORVANE_SOURCE_DIR=korvaneTestFolder\(\"KORVANE_SOURCE_DIR\"\))
    target_compile_options(${exe} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/support/testfolders.h)
    set(properties ENVIRONMENT "KORVANE_TEST_TMP=${CMAKE_BINARY_DIR}/testtmp"
                   ENVIRONMENT_MODIFICATION "KORVANE_SOURCE_DIR=set:${PROJECT_SOURCE_DIR}")
    if(src IN_LIST peers)
      list(APPEND properties LABELS peer)
    endif()
    if(T_EACH)
      korvane_add_gtests(${exe} EACH PROPERTIES ${properties})
    else()
      korvane_add_gtests(${exe} PROPERTIES ${properties})
    endif()
  endforeach()
endfunction()

# Registers the GoogleTest program exe with CTest: each of its tests on its
# own, so that `ctest -R` takes GoogleTest names, or with
# KORVANE_CTEST_PER_PROGRAM the whole program as one test named after it. A
# sanitizer test program takes about a second to start; CI pays that once per
# program instead of once per test, and skips listing the tests at build time.
# EACH registers each test on its own whatever the option.
function(korvane_add_gtests exe)
  cmake_parse_arguments(G "EACH" "" "PROPERTIES" ${ARGN})
  if(KORVANE_CTEST_PER_PROGRAM AND NOT G_EACH)
    add_test(NAME ${exe} COMMAND ${exe})
    if(G_PROPERTIES)
      set_tests_properties(${exe} PROPERTIES ${G_PROPERTIES})
    endif()
  elseif(G_PROPERTIES)
    gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60 PROPERTIES ${G_PROPERTIES})
  else()
    gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
