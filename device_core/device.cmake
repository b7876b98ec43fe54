# The device base class: a device's page and driver, its virtual interface, the page set-up and
# the data folders. Its page widgets (pages_device_widgets) are created by the pages fragment;
# pages is added to the build after device_core, so the link to them is by name. Until the UI
# layer is in the build there is nothing to build here.
if(NOT TARGET platform_dui)
  message(WARNING "device_core_device: skipped, the UI layer (platform_dui) is not in the build")
  return()
endif()
pellix_library(device_core_device
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ostrel_usb_device.cpp
  PUBLIC_LIBS device_core_link device_core_profiles device_core_lighting pages_device_widgets platform_dui platform_win)
target_link_libraries(device_core INTERFACE device_core_device)

pellix_test(device_core_device_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/device_base_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/device_interface_test.cpp
  LIBS device_core_device emulator test_support_dui test_support_hid)
