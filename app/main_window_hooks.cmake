# The main window's low-level hooks (CDeviceHook, in the main window's library) over the
# injected input backend.
if(TARGET app_main_window)
  pellix_test(app_device_hook_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/main_window_test_support.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/device_hook_test.cpp
    LIBS app_main_window test_support_dui test_support_input)
endif()

if(TARGET app_main_window AND TARGET platform_dui_sdl_testing)
  pkg_check_modules(XTEST_BENCH REQUIRED IMPORTED_TARGET x11 xtst)
  pellix_benchmark(bench_input_hooks
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/bench_input_hooks.cpp
    LIBS app_main_window test_support_input platform_dui_sdl_testing PkgConfig::XTEST_BENCH)
endif()
