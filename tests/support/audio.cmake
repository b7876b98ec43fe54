# The fake audio backend scoped to a test, a window that records the copy-data blocks it is
# sent, and a private PulseAudio daemon on null sinks where the daemon is installed.
pkg_check_modules(LIBPULSE_SIMPLE REQUIRED IMPORTED_TARGET libpulse-simple libpulse)
pellix_library(test_support_audio
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_support.cpp
  LIBS PkgConfig::LIBPULSE_SIMPLE
  PUBLIC_LIBS platform_audio platform_win)
