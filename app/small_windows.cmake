# The small windows the main window opens: colour picker, music colours, settings and updates,
# the skin popup and the about box.
if(NOT TARGET app_main_window)
  return()
endif()
target_sources(app_main_window PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/small_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/color_select_wnd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/music_wnd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/set_wnd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skin_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/about_wnd.cpp)

pellix_test(app_small_windows_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/main_window_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/small_windows_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/color_select_wnd_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/music_wnd_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/set_wnd_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/skin_frame_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/about_wnd_test.cpp
  LIBS app_main_window test_support_dui)

pellix_benchmark(bench_small_windows
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/bench_small_windows.cpp
  LIBS app_main_window test_support_dui)
