# pellix_library(<name> SOURCES ... [LIBS ...] [PUBLIC_LIBS ...])
# A static library whose headers are included from the project root ("platform/win/win.h").
function(pellix_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_LIBS})
endfunction()

# pellix_test(<name> SOURCES ... [LIBS ...])
# A GoogleTest executable in bin/, its cases registered one by one with CTest.
function(pellix_test name)
  if(NOT PELLIX_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  add_dependencies(${name} pellix_resources)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${PELLIX_BIN_DIR}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES TIMEOUT ${A_TIMEOUT})
endfunction()

# pellix_benchmark(<name> SOURCES ... [LIBS ...])
# A Google Benchmark executable in bin/, named bench_*; scripts/bench runs them all.
function(pellix_benchmark name)
  if(NOT PELLIX_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main Threads::Threads)
  add_dependencies(${name} pellix_resources)
endfunction()
