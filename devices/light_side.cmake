# The light side that the mouse pad and the headset share: the settings block codec, the mirror
# with its read-back and write, the pad's and headset's effects, the lighting thread and the
# status block read.
if(NOT TARGET platform_dui)
  message(WARNING "devices_light_side: skipped, the UI layer (platform_dui) is not in the build")
  return()
endif()
pellix_library(devices_light_side
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/light_block.cpp
    ${CMAKE_CURRENT_LIST_DIR}/light_side.cpp
  PUBLIC_LIBS devices_common device_core_device device_core_lighting device_core_link device_core_profiles platform_win)
target_link_libraries(devices INTERFACE devices_light_side)

pellix_test(devices_light_side_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/light_block_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/light_side_effects_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/light_side_thread_test.cpp
  LIBS devices_light_side emulator test_support_hid)
