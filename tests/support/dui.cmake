# The headless UI host that page and window tests build their inline skins in.
pellix_library(test_support_dui
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dui_support.cpp
  PUBLIC_LIBS platform_dui platform_win)
