# The shipped skin against the fonts the main window runs with, and as the program lays it out at
# the window's design size: every page, tab and small window whole. Reads the source skin
# (resources/), not the copy in bin/; the fonts are those beside the test.
if(NOT TARGET app_main_window OR NOT TARGET platform_dui_cairo)
  return()
endif()
find_package(pugixml REQUIRED)
pellix_test(app_skin_fit_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/skin_fit_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/main_window_test_support.cpp
  LIBS app_main_window platform_dui_cairo test_support_dui test_support_hid pugixml::pugixml)
if(TARGET app_skin_fit_tests)
  target_compile_definitions(app_skin_fit_tests PRIVATE PELLIX_RESOURCES_DIR="${CMAKE_SOURCE_DIR}/resources")
endif()
