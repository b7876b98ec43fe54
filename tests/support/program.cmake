# The program itself run as a child process for tests and benchmarks: fresh folders, its trace
# lines read as they come, signals and the exit code.
pellix_library(test_support_program
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/program_run.cpp
  PUBLIC_LIBS Threads::Threads)
