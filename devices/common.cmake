# What every device class of this folder uses: the worker thread that each device thread runs on
# (lighting, stream, input reports), and the lists read from "default_light.json", "macro.config"
# and the light-config file.
pellix_library(devices_common
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/device_worker.cpp
    ${CMAKE_CURRENT_LIST_DIR}/light_lists.cpp
  PUBLIC_LIBS device_core_link device_core_profiles platform_win)
target_link_libraries(devices INTERFACE devices_common)

pellix_test(devices_common_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/device_worker_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/light_lists_test.cpp
  LIBS devices_common emulator test_support_hid)
