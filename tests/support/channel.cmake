# Another program on the message channel: a private channel folder for a test, and a peer with
# its own socket that announces window titles, records what reaches it and sends frames.
pellix_library(test_support_channel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/channel_peer.cpp
  PUBLIC_LIBS platform_win)
