# The mouse: its payload codecs (information fields, button map, settings block, key table, macro
# and gun areas, DPI scale, assignment texts) and the device object that is its page and its
# driver, with its lighting and input threads.
if(NOT TARGET platform_dui)
  message(WARNING "devices_mouse: skipped, the UI layer (platform_dui) is not in the build")
  return()
endif()
pellix_library(devices_mouse
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/mouse_codec.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mouse_device.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mouse_page.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mouse_threads.cpp
  PUBLIC_LIBS devices_common device_core_device device_core_profiles pages platform_dui platform_win)
target_link_libraries(devices INTERFACE devices_mouse)

pellix_test(devices_mouse_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/mouse_codec_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/mouse_transfer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/mouse_page_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/mouse_threads_test.cpp
  LIBS devices_mouse emulator test_support_dui test_support_hid)

pellix_benchmark(bench_mouse
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/bench_mouse.cpp
  LIBS devices_mouse emulator test_support_dui test_support_hid)
