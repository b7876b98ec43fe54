# The shared dialogs: the message box (ShowMessageBox and its registry) and the progress window of
# uploads with its published handle.
if(NOT TARGET platform_dui)
  message(WARNING "pages_dialogs: skipped, the UI layer (platform_dui) is not in the build")
  return()
endif()
pellix_library(pages_dialogs
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/dialog_common.cpp
    ${CMAKE_CURRENT_LIST_DIR}/msg_wnd.cpp
    ${CMAKE_CURRENT_LIST_DIR}/msg_progress_wnd.cpp
  PUBLIC_LIBS platform_dui platform_win)
target_link_libraries(pages INTERFACE pages_dialogs)

pellix_test(pages_dialogs_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/dialogs_message_box_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/dialogs_progress_test.cpp
  LIBS pages_dialogs test_support_dui)

if(TARGET platform_dui_sdl_testing)
  pellix_benchmark(bench_dialogs
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/bench_dialogs.cpp
    LIBS pages_dialogs platform_dui_sdl platform_dui_sdl_testing test_support_dui platform_dui platform_win)
endif()
