# The program's own small widgets (ring progress, picture buttons, blink button, window carrier,
# level bars, chart, the two class-name subclasses), the headset's equaliser page and the update
# list row, with the one list that registers their factories.
if(NOT TARGET platform_dui)
  message(WARNING "pages_widgets: skipped, the UI layer (platform_dui) is not in the build")
  return()
endif()
pellix_library(pages_widgets
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/audio_record_ui.cpp
    ${CMAKE_CURRENT_LIST_DIR}/chart_view_ui.cpp
    ${CMAKE_CURRENT_LIST_DIR}/circle_progress_ui.cpp
    ${CMAKE_CURRENT_LIST_DIR}/group_widgets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hand_img_button_ui.cpp
    ${CMAKE_CURRENT_LIST_DIR}/own_widgets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/redio_macro_button_ui.cpp
    ${CMAKE_CURRENT_LIST_DIR}/update_info_list_item_ui.cpp
    ${CMAKE_CURRENT_LIST_DIR}/voice6533_control_ui.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wnd_ui.cpp
  PUBLIC_LIBS platform_dui platform_win)
target_link_libraries(pages INTERFACE pages_widgets)

pellix_test(pages_widgets_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/widgets_class_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/widgets_input_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/widgets_paint_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/widgets_update_row_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/widgets_voice_test.cpp
  LIBS pages_widgets platform_dui_cairo test_support_dui)
