# The injected input backend scoped to a test, and a window that records the hook messages it is
# sent.
pellix_library(test_support_input
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_support.cpp
  PUBLIC_LIBS platform_input platform_win)
