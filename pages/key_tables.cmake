# The key function tables: the KeyFunction record, the tables of the key page, the keystroke table
# and the language keys of every key. Plain data without the UI layer, so that the device
# classes, the main window's key capture and the input hooks link them alone.
pellix_library(pages_key_tables
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/key_tables.cpp
  PUBLIC_LIBS platform_win)
target_link_libraries(pages INTERFACE pages_key_tables)

pellix_test(pages_key_tables_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/key_tables_test.cpp
  LIBS pages_key_tables)
