# The key assignment page (CKeySetControlUI) over the key function tables.
if(NOT TARGET platform_dui)
  message(WARNING "pages_key_page: skipped, the UI layer (platform_dui) is not in the build")
  return()
endif()
pellix_library(pages_key_page
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/key_set_control_ui.cpp
  PUBLIC_LIBS pages_key_tables platform_dui platform_win)
target_link_libraries(pages INTERFACE pages_key_page)

pellix_test(pages_key_page_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/key_page_test.cpp
  LIBS pages_key_page test_support_dui)
if(TARGET pages_key_page_tests)
  target_compile_definitions(pages_key_page_tests PRIVATE PELLIX_RESOURCES_DIR="${CMAKE_SOURCE_DIR}/resources")
endif()
