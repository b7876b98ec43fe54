# The macro page: the macro list and the macro files, the action list and the recording.
# pages_macro_files holds what the device classes share with the page without the UI layer: the
# file functions, the macro mouse table and the label rules.
pellix_library(pages_macro_files
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/macro_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/macro_action.cpp
  PUBLIC_LIBS device_core_profiles pages_key_tables platform_win)
target_link_libraries(pages INTERFACE pages_macro_files)

pellix_test(pages_macro_files_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/macro_files_test.cpp
  LIBS pages_macro_files)

if(NOT TARGET platform_dui)
  message(WARNING "pages_macro_page: skipped, the UI layer (platform_dui) is not in the build")
  return()
endif()
pellix_library(pages_macro_page
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/macro_control_ui.cpp
    ${CMAKE_CURRENT_LIST_DIR}/macro_action_list.cpp
    ${CMAKE_CURRENT_LIST_DIR}/macro_record.cpp
  PUBLIC_LIBS pages_macro_files pages_dialogs device_core_link platform_input platform_dui platform_win)
target_link_libraries(pages INTERFACE pages_macro_page)

pellix_test(pages_macro_page_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/macro_page_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/macro_editing_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/macro_record_test.cpp
  LIBS pages_macro_page test_support_dui)
if(TARGET pages_macro_page_tests)
  target_compile_definitions(pages_macro_page_tests PRIVATE PELLIX_RESOURCES_DIR="${CMAKE_SOURCE_DIR}/resources")
endif()

pellix_benchmark(bench_macro_page
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/bench_macro_page.cpp
  LIBS pages_macro_page test_support_dui)
