# The device widgets: the device picture (key buttons and the selection panel), the device tab with
# the device's timers, the battery display, the voice changer and the music-light part of the
# lighting page. The device tab drives the device base class through its header only (virtual
# operations and inline accessors), so this library does not link device_core_device, which links
# this one.
if(NOT TARGET platform_dui)
  message(WARNING "pages_device_widgets: skipped, the UI layer (platform_dui) is not in the build")
  return()
endif()
pellix_library(pages_device_widgets
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/device_key_button_ui.cpp
    ${CMAKE_CURRENT_LIST_DIR}/select_panel_ui.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device_option_ui.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mp_device_power_ui.cpp
    ${CMAKE_CURRENT_LIST_DIR}/magic_control_ui.cpp
    ${CMAKE_CURRENT_LIST_DIR}/light_control_ui.cpp
    ${CMAKE_CURRENT_LIST_DIR}/light_mode_layout.cpp
  PUBLIC_LIBS platform_dui device_core_link device_core_lighting platform_win)
target_link_libraries(pages INTERFACE pages_device_widgets)

pellix_test(pages_device_widgets_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/device_widgets_picture_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/device_widgets_status_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/device_widgets_light_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/device_widgets_tab_test.cpp
  LIBS pages_device_widgets device_core_device emulator test_support_dui test_support_hid)
if(TARGET pages_device_widgets_tests)
  target_compile_definitions(pages_device_widgets_tests PRIVATE
    PELLIX_PAGES_TEST_DATA="${CMAKE_CURRENT_LIST_DIR}/tests/data"
    PELLIX_RESOURCES_DIR="${CMAKE_SOURCE_DIR}/resources")
endif()
