# The real program watched from outside (on a display, its trace, /proc, its X11 window): the
# whole-program benchmark and the tool that writes the README's screenshots (scripts/screenshot).
if(TARGET platform_dui_sdl_testing AND TARGET test_support_program AND (PELLIX_TESTS OR PELLIX_BENCHMARKS))
  pkg_check_modules(PELLIX_PROBE_X11 REQUIRED IMPORTED_TARGET x11 xtst)
  pellix_library(test_support_program_probe
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/program_probe.cpp
    PUBLIC_LIBS test_support_program
    LIBS PkgConfig::PELLIX_PROBE_X11)

  if(PELLIX_TESTS)
    find_package(pugixml REQUIRED)
    add_executable(program_screenshot ${CMAKE_CURRENT_LIST_DIR}/tests/program_screenshot.cpp)
    target_link_libraries(program_screenshot PRIVATE test_support_program_probe platform_dui_sdl_testing
                                                     platform_dui_cairo pugixml::pugixml)
    add_dependencies(program_screenshot pellix pellix_resources)
  endif()

  pellix_benchmark(bench_program
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/bench_program.cpp
    LIBS test_support_program_probe test_support_dbus platform_dui_sdl_testing PkgConfig::JSONCPP)
  if(TARGET bench_program)
    add_dependencies(bench_program pellix)
  endif()
endif()
