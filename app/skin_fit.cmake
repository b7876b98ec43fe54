# The shipped skin against the fonts the main window runs with: the main layout's font list is
# the window's table, and fixed labels fit their controls at those sizes. Reads the source
# skin (resources/), not the copy in bin/.
if(NOT TARGET app_main_window OR NOT TARGET platform_dui_cairo)
  return()
endif()
find_package(pugixml REQUIRED)
pellix_test(app_skin_fit_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/skin_fit_test.cpp
  LIBS app_main_window platform_dui_cairo test_support_dui pugixml::pugixml)
if(TARGET app_skin_fit_tests)
  target_compile_definitions(app_skin_fit_tests PRIVATE PELLIX_RESOURCES_DIR="${CMAKE_SOURCE_DIR}/resources")
endif()
