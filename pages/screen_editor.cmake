# The keyboard-screen editor: the frame thumbnails (screen pixel view), the editor window with its
# undo history, and the types the keyboard's screen code and the main window share with them.
if(NOT TARGET platform_dui_cairo)
  message(WARNING "pages_screen_editor: skipped, the UI layer's pixels (platform_dui_cairo) are not in the build")
  return()
endif()
pellix_library(pages_screen_editor
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/screen_types.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screen_view_control_ui.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screen_wnd.cpp
  PUBLIC_LIBS platform_dui_cairo platform_dui platform_win)
target_link_libraries(pages INTERFACE pages_screen_editor)

pellix_test(pages_screen_editor_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/screen_view_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/screen_wnd_test.cpp
  LIBS pages_screen_editor test_support_dui)

# The editor in a real X11 window (Xvfb is started when no display is set).
if(TARGET platform_dui_sdl_testing)
  pellix_test(pages_screen_editor_x11_tests FOREIGN_LEAKS
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/screen_wnd_x11_test.cpp
    LIBS pages_screen_editor platform_dui_sdl platform_dui_sdl_testing)
  pellix_benchmark(bench_screen_editor
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/bench_screen_editor.cpp
    LIBS pages_screen_editor platform_dui_sdl)
endif()
