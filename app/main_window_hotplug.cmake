# The supported interfaces, the hot-plug scan and the device tabs. Part of the main window's
# library (the tabs are main_wnd_devices.cpp).
if(NOT TARGET app_main_window)
  return()
endif()
target_sources(app_main_window PRIVATE ${CMAKE_CURRENT_LIST_DIR}/hotplug.cpp)

pellix_test(app_hotplug_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/hotplug_test.cpp
  LIBS app_main_window test_support_hid)

pellix_test(app_device_tabs_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/main_window_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/device_tabs_test.cpp
  LIBS app_main_window test_support_dui test_support_hid test_support_input)

pellix_benchmark(bench_hotplug
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/main_window_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/bench_hotplug.cpp
  LIBS app_main_window test_support_dui test_support_hid)

# End to end in a real window (Xvfb when no display is set).
if(TARGET platform_dui_sdl_testing)
  pellix_test(app_hotplug_x11_tests FOREIGN_LEAKS
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/hotplug_x11_test.cpp
    LIBS app_main_window platform_dui_sdl platform_dui_sdl_testing test_support_dui test_support_hid)
endif()
