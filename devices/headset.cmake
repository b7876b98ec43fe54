# The headset: the device object that is its page and its driver, on the shared light side, with
# its LED output reports. Its audio side adds its sources and tests in headset_audio.cmake.
if(NOT TARGET platform_dui)
  message(WARNING "devices_headset: skipped, the UI layer (platform_dui) is not in the build")
  return()
endif()
pellix_library(devices_headset
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/headset_device.cpp
  PUBLIC_LIBS devices_light_side devices_common device_core_device device_core_profiles pages platform_dui platform_win)
target_link_libraries(devices INTERFACE devices_headset)

pellix_test(devices_headset_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/headset_device_test.cpp
  LIBS devices_headset emulator test_support_dui test_support_hid)

pellix_benchmark(bench_headset
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/bench_headset.cpp
  LIBS devices_headset emulator test_support_dui test_support_hid)
