# The two list rows that skins place in lists: the combo-edit row (its content from its own
# layout) and the cloud-share row (a hover frame).
if(NOT TARGET platform_dui)
  message(WARNING "pages_list_rows: skipped, the UI layer (platform_dui) is not in the build")
  return()
endif()
pellix_library(pages_list_rows
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/list_row_elements_ui.cpp
  PUBLIC_LIBS platform_dui platform_win)
target_link_libraries(pages INTERFACE pages_list_rows)

pellix_test(pages_list_rows_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/list_rows_test.cpp
  LIBS pages_list_rows test_support_dui)
