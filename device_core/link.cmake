# The device link: HID interface access, interface records and device paths, the command channel
# with its command set, and the trace and log file.
pellix_library(device_core_link
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/command_report.cpp
    ${CMAKE_CURRENT_LIST_DIR}/interface_record.cpp
    ${CMAKE_CURRENT_LIST_DIR}/trace_log.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hid_device.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device_link.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device_commands.cpp
  PUBLIC_LIBS platform_hid platform_win)
target_link_libraries(device_core INTERFACE device_core_link)

pellix_test(device_core_link_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/link_command_report_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/link_interface_record_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/link_trace_log_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/link_hid_device_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/link_transact_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/link_commands_test.cpp
  LIBS device_core_link emulator)

pellix_benchmark(bench_device_link
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/link_bench_device_link.cpp
  LIBS device_core_link emulator)
