# The keyboard: its payload codecs (information block, settings block, mode translation, key
# position maps) and the device object that is its page and its driver.
if(NOT TARGET platform_dui)
  message(WARNING "devices_keyboard: skipped, the UI layer (platform_dui) is not in the build")
  return()
endif()
pellix_library(devices_keyboard
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/keyboard_codec.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keyboard_key_areas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keyboard_device.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keyboard_keys.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keyboard_key_page.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keyboard_effects.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keyboard_light_tables.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keyboard_threads.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keyboard_screen.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keyboard_screen_upload.cpp
  PUBLIC_LIBS devices_common devices_screen pages_screen_editor device_core_device device_core_profiles pages platform_dui platform_win)
target_link_libraries(devices INTERFACE devices_keyboard)

pellix_test(devices_keyboard_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/keyboard_codec_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/keyboard_key_areas_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/keyboard_keys_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/keyboard_key_page_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/keyboard_connect_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/keyboard_page_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/keyboard_progress_test.cpp
  LIBS devices_keyboard emulator test_support_dui test_support_hid)
if(TARGET devices_keyboard_tests)
  target_compile_definitions(devices_keyboard_tests PRIVATE PELLIX_RESOURCES_DIR="${CMAKE_SOURCE_DIR}/resources")
endif()

pellix_test(devices_keyboard_effects_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/keyboard_effects_test.cpp
  LIBS devices_keyboard)

pellix_test(devices_keyboard_threads_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/keyboard_threads_test.cpp
  LIBS devices_keyboard emulator test_support_dui test_support_hid)

pellix_benchmark(bench_keyboard_connect
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/bench_keyboard_connect.cpp
  LIBS devices_keyboard emulator test_support_dui test_support_hid)

pellix_benchmark(bench_keyboard_stream
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/bench_keyboard_stream.cpp
  LIBS devices_keyboard emulator test_support_dui test_support_hid)

pellix_benchmark(bench_keyboard_light_idle
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/bench_keyboard_light_idle.cpp
  LIBS devices_keyboard emulator test_support_dui test_support_hid)
