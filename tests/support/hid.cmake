# The emulated HID bus with the brand's virtual devices, for tests of the link, devices and app.
pellix_library(test_support_hid
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hid_support.cpp
  PUBLIC_LIBS emulator platform_hid platform_win)
