# The fake audio backend scoped to a test, a window that records the copy-data blocks it is
# sent, and a private PulseAudio daemon on null sinks where the daemon is installed.
pellix_library(test_support_audio
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_support.cpp
  PUBLIC_LIBS platform_audio platform_win)
