# While several areas are written at once, a fragment may name a source that is not there yet.
# A developer's build skips such a target with a warning; scripts/build sets PELLIX_STRICT so that
# the real build stops on it.
option(PELLIX_STRICT "Stop when a target names a missing source" OFF)
function(_pellix_sources_present name out)
  set(ok TRUE)
  foreach(src ${ARGN})
    if(NOT IS_ABSOLUTE ${src})
      set(src ${CMAKE_CURRENT_SOURCE_DIR}/${src})
    endif()
    if(NOT EXISTS ${src})
      if(PELLIX_STRICT)
        message(FATAL_ERROR "${name}: missing source ${src}")
      endif()
      message(WARNING "${name}: skipped, missing source ${src}")
      set(ok FALSE)
    endif()
  endforeach()
  set(${out} ${ok} PARENT_SCOPE)
endfunction()

# pellix_library(<name> SOURCES ... [LIBS ...] [PUBLIC_LIBS ...])
# A static library whose headers are included from the project root ("platform/win/win.h").
function(pellix_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
  _pellix_sources_present(${name} ok ${A_SOURCES})
  if(NOT ok)
    return()
  endif()
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_LIBS})
endfunction()

# pellix_test(<name> SOURCES ... [LIBS ...] [FOREIGN_LEAKS])
# A GoogleTest executable in bin/, its cases registered one by one with CTest.
# FOREIGN_LEAKS: the test drives libraries (SDL, the GL driver) that keep allocations for the
# life of the process; the sanitizer build does not check it for leaks.
function(pellix_test name)
  if(NOT PELLIX_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "FOREIGN_LEAKS" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  _pellix_sources_present(${name} ok ${A_SOURCES})
  if(NOT ok)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  add_dependencies(${name} pellix_resources)
  set(props TIMEOUT ${A_TIMEOUT})
  if(A_FOREIGN_LEAKS)
    list(APPEND props ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endif()
  # Listing a program's tests loads all its libraries; on a loaded machine that takes longer
  # than the default 5 s, and a timed-out listing stops the whole ctest run.
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${PELLIX_BIN_DIR}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES ${props})
endfunction()

# pellix_benchmark(<name> SOURCES ... [LIBS ...])
# A Google Benchmark executable in bin/, named bench_*; scripts/bench runs them all.
function(pellix_benchmark name)
  if(NOT PELLIX_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  _pellix_sources_present(${name} ok ${A_SOURCES})
  if(NOT ok)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main Threads::Threads)
  add_dependencies(${name} pellix_resources)
endfunction()
