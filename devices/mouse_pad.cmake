# The mouse pad: the device object that is its page and its driver, on the shared light side.
if(NOT TARGET platform_dui)
  message(WARNING "devices_mouse_pad: skipped, the UI layer (platform_dui) is not in the build")
  return()
endif()
pellix_library(devices_mouse_pad
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mouse_pad_device.cpp
  PUBLIC_LIBS devices_light_side devices_common device_core_device device_core_profiles pages platform_dui platform_win)
target_link_libraries(devices INTERFACE devices_mouse_pad)

pellix_test(devices_mouse_pad_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/mouse_pad_device_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/mouse_pad_page_test.cpp
  LIBS devices_mouse_pad emulator test_support_dui test_support_hid)

pellix_benchmark(bench_pad
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/bench_pad.cpp
  LIBS devices_mouse_pad emulator test_support_dui test_support_hid)
